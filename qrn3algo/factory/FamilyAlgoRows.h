// The factory rows each family exports; the factory joins them into its two stages.
#pragma once

#include <span>

#include "AlgoNumberTable.h"

struct FamilyAlgoRows {
    std::span<const AlgoRow> FirstStage;  // looked up by the whole algorithm number
    std::span<const AlgoRow> SecondStage; // looked up by the number's low 16 bits
};

FamilyAlgoRows EpromAlgoRows();     // eprom/
FamilyAlgoRows FlashAlgoRows();     // flash/
FamilyAlgoRows Mcu8051AlgoRows();   // mcu8051/
FamilyAlgoRows St62AlgoRows();      // st62/
FamilyAlgoRows SerialAlgoRows();    // serial/
FamilyAlgoRows Z8AlgoRows();        // z8/
FamilyAlgoRows PldAlgoRows();       // pld/
FamilyAlgoRows PicAlgoRows();       // pic/
FamilyAlgoRows AvrAlgoRows();       // avr/
FamilyAlgoRows UniversalAlgoRows(); // universal/
FamilyAlgoRows FujitsuAlgoRows();   // fujitsu/
FamilyAlgoRows SxAlgoRows();        // sx/
FamilyAlgoRows McuMiscAlgoRows();   // mcu_misc/
