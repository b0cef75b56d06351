#pragma once
// The program's version, in the one place every other text takes it from:
// the banner of the usage text and of the success line, the root element of
// the dump document, the heading of the log and the name of the release
// archive (scripts/release.sh reads VL2DUMP_VERSIONE from this file).

// The program as it presents itself.
#define VL2DUMP_VERSIONE "0.1Beta9a"
// The version of the dump document format, written in its root element and
// in the log's heading; a document of another version is not read back.
#define VL2DUMP_VERSIONE_DUMP "0.1b9"

#define VL2DUMP_BANNER "Velmora 2 text dumper/inserter " VL2DUMP_VERSIONE
