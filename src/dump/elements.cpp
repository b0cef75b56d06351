/*
 * Ties each document element to the bytes it stands for: a row holds the text template, the code
 * bytes, how many there are, the count of operand bytes and the kind. The dump picks rows by their
 * el constants, so the rows must keep the order of those constants as well as the matching order.
 * It skips the code bytes to reach the operands: for 17 40, two code bytes, they start at position
 * + 2. The ref row has no code bytes, since it marks a place a pointer aims at.
 */
#include "dump/elements.h"

// One placeholder for a value, joined to the quoted text around it by the compiler. In the Comando
// rows the number of placeholders equals the operand count, as with op07, five and 5, so change
// both together. The ptr row differs: its num is a running counter kept by the dump, not data
// bytes.
#define L VL2_SEGNAPOSTO

// In the encoder's order: the first template that matches wins. The two op1D
// templates differ only in their operand count; the dumper picks between them
// (and <pause/>) by the operand bytes.
const std::array<Elemento, el::NUM> elementi = {{
    {"\n<ptr type=\"" L "\" num=\"" L L "\"/>", {0x03}, 1, 1, Tipo::Puntatore},
    {"\n<ref type=\"" L "\" num=\"" L L "\"/>", {}, 0, 0, Tipo::Riferimento},
    {"\n<op03 value=\"" L L L "\"/>", {0x03}, 1, 3, Tipo::Comando},
    {"\n<op04 value=\"" L "\"/>", {0x04}, 1, 1, Tipo::Comando},
    {"\n<op05 value=\"" L L "\"/>", {0x05}, 1, 2, Tipo::Comando},
    {"\n<op06 value=\"" L L L "\"/>", {0x06}, 1, 3, Tipo::Comando},
    {"\n<op07 value=\"" L L L L L "\"/>", {0x07}, 1, 5, Tipo::Comando},
    {"\n<op08 value=\"" L L L "\"/>", {0x08}, 1, 3, Tipo::Comando},
    {"\n<op09 value=\"" L L L L "\"/>", {0x09}, 1, 4, Tipo::Comando},
    {"\n<op0A value=\"" L L L L L L "\"/>", {0x0A}, 1, 6, Tipo::Comando},
    {"\n<op0B value=\"" L L "\"/>", {0x0B}, 1, 2, Tipo::Comando},
    {"\n<op0C value=\"" L "\"/>", {0x0C}, 1, 1, Tipo::Comando},
    {"\n<op0D value=\"" L "\"/>", {0x0D}, 1, 1, Tipo::Comando},
    {"\n<op0E value=\"" L L L "\"/>", {0x0E}, 1, 3, Tipo::Comando},
    {"\n<op0F value=\"" L "\"/>", {0x0F}, 1, 1, Tipo::Comando},
    {"\n<op10 value=\"" L L L L L L L "\"/>", {0x10}, 1, 7, Tipo::Comando},
    {"\n<op11 value=\"" L L L "\"/>", {0x11}, 1, 3, Tipo::Comando},
    {"\n<op14 value=\"" L L L L L "\"/>", {0x14}, 1, 5, Tipo::Comando},
    {"\n<op15 value=\"" L L L L "\"/>", {0x15}, 1, 4, Tipo::Comando},
    {"\n<op16 value=\"" L L "\"/>", {0x16}, 1, 2, Tipo::Comando},
    {"\n<text>", {0x17, 0x01}, 2, 0, Tipo::Comando},
    {"\n<unk value=\"" L L "\"/>", {0x17, 0x20}, 2, 2, Tipo::Comando},
    {"\n<selection value=\"" L L "\"/>", {0x17, 0x40}, 2, 2, Tipo::Comando},
    {"\n<item num=\"" L L "\"/>", {0x17, 0x80}, 2, 2, Tipo::Comando},
    {"\n</text>", {0x17, 0x00}, 2, 0, Tipo::Comando},
    {"\n<portrait num=\"" L L "\"/>", {0x18}, 1, 2, Tipo::Comando},
    {"\n<op1C value=\"" L "\"/>", {0x1C}, 1, 1, Tipo::Comando},
    {"\n<pause/>", {0x1D, 0xFF, 0x0F}, 3, 0, Tipo::Comando},
    {"\n<op1D value=\"" L L "\"/>", {0x1D}, 1, 2, Tipo::Comando},
    {"\n<op1D value=\"" L L L "\"/>", {0x1D}, 1, 3, Tipo::Comando},
    {"\n<op1E value=\"" L "\"/>", {0x1E}, 1, 1, Tipo::Comando},
}};

#undef L
