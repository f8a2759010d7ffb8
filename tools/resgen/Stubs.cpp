/*
 * Defines these functions with empty bodies to satisfy the linker; linking Ui.cpp too would
 * duplicate definitions.
 */
#include "Art.h"
namespace resgen {


void writeHudArt(Output&) {}
void writeMenuArt(Output&, const Captions&, const std::vector<Stage>&) {}
void writeScenery(Output&, const std::vector<Stage>&) {}
void writeDigitStrips(Output&) {}
void Captions::load(const std::string&) {}
}
