#include "piattaforma/memoria.h"

namespace vl2dump {

Memoria memoria(size_t n) { return Memoria(new uint8_t[n]); }
void LiberaMemoria::operator()(uint8_t* p) const { delete[] p; }
uint8_t* prendi(size_t n) { return static_cast<uint8_t*>(::operator new(n)); }
void rendi(uint8_t* p, size_t) { ::operator delete(p); }
void preparaMemoriaDelProcesso() {}
void rendiMemoriaLibera() {}

}  // namespace vl2dump
