#include "piattaforma/finestra.h"

namespace vl2dump {

// A terminal outlives the programs it starts: there is nothing to wait for.
void attendiSeFinestraPropria(std::string_view) {}

}  // namespace vl2dump
