// The picture generator's view of the editor's layouts: which pictures each skin record draws from.
#pragma once

#include "editor/page_layout.h"

namespace velto::skinart
{

using layout::Control;
using layout::findPage;
using layout::Kind;
using layout::Legend;
using layout::Page;
using layout::pages;
using layout::Place;
using layout::Section;
using layout::Style;

/// The pictures of one skin record of a kind (before the skin mapping); -1 where the record has none.
struct RecordPictures
{
    int first;
    int second;
    int frames; // frame count of the first picture
};

/// Record counts per kind and their pictures, read from the skin table's record tables.
int recordCount(Kind kind);
RecordPictures recordPictures(Kind kind, int record);

/// Knob strips and dual-knob rings follow the knob set; every other control picture follows the skin.
bool followsKnobSet(Kind kind);

} // namespace velto::skinart
