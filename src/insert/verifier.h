#pragma once
// The check of an edited dump document before it is inserted (-v).

// Reads the document at `percorsoDoc` as the insert run reads it, encodes it
// with the insert's own encoder and makes the insert's checks on the data
// file at `percorsoDat`, writing nothing. Prints one line per problem,
// "documento:RIGA:COLONNA: messaggio" for the document (data file problems as
// "file: messaggio"), then a summary line. Returns the process exit status:
// 0 when the document would insert cleanly, 1 when it has problems, 2 when a
// file cannot be opened or read (reported as the other runs report it).
int VLM2_verifica(const char* percorsoDoc, const char* percorsoDat);
