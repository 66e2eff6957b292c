// CViewPreset — construction, the tables built from the library, queries and edits.
#include "extra-controls/preset_browser.h"

#include "platform/gui/frame.h"

#include <algorithm>
#include <cstring>

namespace velto
{

namespace
{

// Returned instead of a name whenever no single preset applies, such as an out-of-range selection
// or several presets at once.
constexpr const char* sMultipleName = "Unknown";
// Each title table gives one heading per column, in column order. setTitles copies the first
// kColumns pointers from it, so every table must hold at least that many.
constexpr const char* sTableNameGen[] = {"BANK", "TYPE", "AUTHOR", "FEELING", "STYLE", "PROJECT", "PRESET"};
constexpr const char* sTableNameGenZorb[] = {"BANK", "TYPE", "AUTHOR", "SUB TYP", "STYLE", "BPM", "PRESET"};
constexpr const char* sTableNameKitZorb[] = {"BANK",      "TYPE",    "AUTHOR", "FEELING",
                                             "SYNTHESIS", "PROJECT", "PRESET"};
constexpr const char* sTableNameWaveZorb[] = {"BANK",  "TYPE",    "AUTHOR", "SUB. TYPE",
                                              "STYLE", "PROJECT", "PRESET"};
constexpr const char* sTableNameDrumZorb[] = {"BANK",      "TYPE",      "AUTHOR", "SYNTHESIS",
                                              "SUB. CAT.", "REC. GATE", "PRESET"};

/// A text of at most kTextSize - 1 characters; null gives the empty text.
std::string boundedText(const char* text)
{
    // A null text from the bridge becomes an empty name rather than reaching the std::string
    // constructor.
    if (text == nullptr)
        return {};
    // strnlen stops at kTextSize - 1 characters, so a name with no terminator within that span is
    // cut there.
    return std::string(text, strnlen(text, CViewPreset::kTextSize - 1));
}

} // namespace

// setLayout and SetColorElement run before the name field is built because it takes its size from
// fieldWidth_ and rowHeight_ and its frame colour from colors_.
CViewPreset::CViewPreset(CViewPresetCallback* callback, const CRect& size, IControlListener* listener,
                         int32_t tag, CInterfaceEffetVst* proxy, CBitmap* background, int layoutStyle,
                         double factor)
    : CControl(size, listener, tag, background), callback_(callback), proxy_(proxy), layout_(layoutStyle),
      factor_(factor)
{
    originX_ = static_cast<int>(size.left);
    originY_ = static_cast<int>(size.top);
    setLayout();
    SetColorElement();
    const int cx = static_cast<int>(size.getWidth() / 2);
    // The confirmation box and its two text lines are 400 pixels wide, centred on the control's
    // horizontal middle. With a width of 800, cx is 400 and the box spans 200 to 600. The yes and
    // no buttons sit symmetrically 51 to 81 pixels either side of that middle.
    boxRect_ = CRect(cx - 200, 175, cx + 200, 275);
    line1_ = CRect(cx - 200, 185, cx + 200, 205);
    line2_ = CRect(cx - 200, 245, cx + 200, 265);
    yesRect_ = CRect(cx - 81, 215, cx - 51, 235);
    noRect_ = CRect(cx + 51, 215, cx + 81, 235);
    // The field starts with a fixed position and placeholder text; this control holds the
    // reference from new and releases it in the destructor.
    nameField_ =
        new CTextEdit(CRect(100, 100, 100 + fieldWidth_, 100 + rowHeight_), listener, tag, "testTestTEST");
    // Dark text on white, so that a name being edited reads apart from the rows around it.
    nameField_->setBackColor(kWhiteCColor);
    nameField_->setFontColor(kBlackCColor);
    nameField_->setFrameColor(colors_[kSelectedFrame]);
}

// When the field is attached, it is first removed from its parent container so that the parent
// keeps no pointer to it, and then this control's own reference is released.
CViewPreset::~CViewPreset()
{
    if (nameField_->isAttached())
        if (auto* parent = dynamic_cast<CViewContainer*>(nameField_->getParentView()))
            parent->removeView(nameField_, true);
    nameField_->forget();
}

// Takes the geometry for layout_ from an eight-entry table.
void CViewPreset::setLayout()
{
    struct Geometry
    {
        int rows, rowHeight, fieldWidth, presetWidth, gap, left, top, margin;
    };
    static constexpr Geometry kGeometry[8] = {
        {16, 17, 100, 200, 3, 25, 150, 10}, {15, 17, 120, 250, 3, 66, 160, 10},
        {16, 17, 100, 200, 3, 50, 190, 10}, {17, 40, 200, 400, 10, 100, 400, 20},
        {17, 13, 85, 133, 3, 20, 120, 10},  {16, 17, 94, 130, 4, 30, 120, 10},
        {15, 17, 100, 200, 3, 20, 130, 10}, {16, 34, 188, 260, 8, 60, 240, 20},
    };
    // An unknown style takes the first style's geometry, so that every index stays in its table.
    const Geometry& g = kGeometry[(layout_ >= 0 && layout_ < 8) ? layout_ : 0];
    // Style 0 and any unknown style keep the table values as raw pixels; styles 1 to 7 pass each
    // size through TX.
    const bool scaled = layout_ >= 1 && layout_ <= 7;
    auto s = [&](int v) { return scaled ? TX(v) : v; };
    visibleRows_ = g.rows;
    rowHeight_ = s(g.rowHeight);
    fieldWidth_ = s(g.fieldWidth);
    presetWidth_ = s(g.presetWidth);
    gap_ = s(g.gap);
    left_ = s(g.left);
    top_ = s(g.top);
    margin_ = s(g.margin);
}

// Each entry packs a colour as 0xRRGGBB; bits 16 to 23 become red, 8 to 15 green, 0 to 7 blue, and
// alpha is always 255.
void CViewPreset::SetColorElement()
{
    // Colours per role for the style groups 0/1/5/6/7, 2, 3 and 4.
    static constexpr uint32_t kColors[4][kColorRoles] = {
        {0x878787, 0x555555, 0x878787, 0x141414, 0x141414, 0xD0D0D0, 0x3D454D, 0xD0D0D0, 0xD0D0D0, 0xC8C8C8,
         0x0A0A0A, 0x000000, 0xFAFAFA, 0x4AAD6B, 0x4AAD6B, 0x1E1E1E, 0xD0D0D0},
        {0x878787, 0x555555, 0xAAAAAA, 0x141414, 0x141414, 0xD0D0D0, 0x2D2D2D, 0xD0D0D0, 0xD0D0D0, 0xC8C8C8,
         0x0A0A0A, 0x000000, 0xFAFAFA, 0x4C8126, 0x83B34F, 0x1E1E1E, 0xD0D0D0},
        {0xDCDCDC, 0xADADAD, 0xF7F7F7, 0x6E6E6E, 0x4AD7B1, 0xD0D0D0, 0x6C6C6C, 0xF4F4F4, 0xD2D2D2, 0x6C6C6C,
         0xA3A3A3, 0x6C6C6C, 0xEDEDED, 0x31B893, 0x31B893, 0xD2D2D2, 0x464646},
        {0x878787, 0x5F5F5F, 0x878787, 0x141414, 0x141414, 0xD0D0D0, 0x464646, 0xD0D0D0, 0x141414, 0xC8C8C8,
         0x0A0A0A, 0x000000, 0xFAFAFA, 0x4AAD6B, 0x4AAD6B, 0x1E1E1E, 0x1E1E1E},
    };
    // Style 2 takes set 1, style 3 set 2 and style 4 set 3; every other value, unknown ones
    // included, takes set 0.
    const int set = layout_ == 2 ? 1 : layout_ == 3 ? 2 : layout_ == 4 ? 3 : 0;
    for (int role = 0; role < kColorRoles; ++role)
    {
        const uint32_t c = kColors[set][role];
        colors_[role] =
            CColor{static_cast<uint8_t>(c >> 16), static_cast<uint8_t>(c >> 8), static_cast<uint8_t>(c), 255};
    }
}

// A null font clears font_ but leaves the name field with the font it already had.
void CViewPreset::setFont(CFontDesc* font)
{
    font_ = font;
    if (font != nullptr)
        nameField_->setFont(font);
}

void CViewPreset::SetPositionEdit(int x, int y)
{
    editX_ = x;
    editY_ = y;
}

// Only kinds 0, 1, 2, 4, 6, 7 and 8 are stored; any other kind is ignored, apart from the button
// placement below.
void CViewPreset::SetImage(int kind, int subImageCount, CBitmap* bitmap)
{
    if (kind == 0 || kind == 1 || kind == 2 || kind == 4 || kind == 6 || kind == 7 || kind == 8)
    {
        // A null bitmap is stored, but the picture keeps its previous width and height.
        Picture& picture = pictures_[kind];
        picture.bitmap = bitmap;
        // A count below 1 is a caller's mistake; taken as 1 so that no size is divided by it.
        picture.count = std::max(1, subImageCount);
        if (bitmap != nullptr)
        {
            picture.width = static_cast<int>(bitmap->getWidth());
            // Each sub-image is a horizontal slice: a 60-pixel-high bitmap with a count of 3 gives
            // a height of 20.
            picture.height = static_cast<int>(bitmap->getHeight() / picture.count);
            // Kinds 0 and 1 both set the arrow size, so whichever of them is loaded last decides
            // it.
            if (kind == 0 || kind == 1)
            {
                arrowWidth_ = picture.width;
                arrowHeight_ = picture.height;
            }
        }
    }
    // Runs on every call, including calls with an ignored kind, so the option buttons follow the
    // latest sizes.
    placeOptionButtons();
}

void CViewPreset::SetCurrentPresetOnly(int state)
{
    currentOnly_ = state;
    invalid();
}

// Index and value are ignored; any update from the plug-in just marks the view dirty and asks for
// a redraw.
void CViewPreset::MiseAJourComposant(int32_t, float)
{
    setDirty(true);
    invalid();
}

// --- Tables -----------------------------------------------------------------------------------------------

void CViewPreset::setTitles()
{
    // Generic titles are the default, used by every style that the switch below does not handle.
    const char* const* titles = sTableNameGen;
    switch (layout_)
    {
    // Style 0 picks a title set from the preset type, falling back to the generic set.
    case 0:
        titles = type_ == 1    ? sTableNameGenZorb
                 : type_ == 2  ? sTableNameKitZorb
                 : type_ == 3  ? sTableNameWaveZorb
                 : type_ == 14 ? sTableNameDrumZorb
                               : sTableNameGen;
        break;
    case 2:
        // For a type not listed here the function returns early, so titles_ keeps whatever an
        // earlier call left in it.
        if (type_ != 1 && type_ != 24)
            return;
        break;
    case 3:
        if (type_ != 1 && type_ != 24 && type_ != 38 && type_ != 39 && type_ != 40)
            return;
        break;
    case 4:
        if (type_ != 1 && type_ != 24 && type_ != 41)
            return;
        break;
    default:
        break;
    }
    // Only pointers are copied; they point at the static tables above and stay valid for the
    // program's life.
    for (int c = 0; c < kColumns; ++c)
        titles_[c] = titles[c];
}

void CViewPreset::InitTablePresetMajCurrent(int type)
{
    // type_ is set before the rebuild, because InitTablePreset and MiseAJourCurrentPreset both
    // return early unless their argument equals type_.
    tableReady_ = 0;
    type_ = type;
    setTitles();
    // The bridge's entries 11, 12 and 13 fill option slots 2, 0 and 1 in that order.
    options_[2].state = proxy_->RetourneUseFactory(type, 11);
    options_[0].state = proxy_->RetourneUseFactory(type, 12);
    options_[1].state = proxy_->RetourneUseFactory(type, 13);
    for (OptionButton& option : options_)
        option.pending = 0;
    // Field lists are rebuilt first, then every filter is reset to "All" and the preset list
    // reloaded, and only then are the current entries marked.
    InitTablePreset(type);
    MiseAJourSelectPreset();
    MiseAJourCurrentPreset(type, -1);
    invalid();
}

void CViewPreset::InitTablePreset(int type)
{
    // Rebuilds only for the type on show; a negative type_ means none has been set.
    if (type != type_ || type_ < 0)
        return;
    // No draw reads the lists while they are rebuilt. Draws and rebuilds both run on the editor's thread
    // under the plug-in's control lock, so a rebuild never meets a draw in progress and waits for none.
    tableReady_ = 0;
    // Each of these field numbers is looked up in sTableIndirection to find its column.
    for (int field : {0, 6, 1, 5, 4, 2})
    {
        FieldColumn& column = fields_[columnOfField(field)];
        // A negative count from the bridge counts as none.
        const int n = std::max(0, proxy_->RetourneNbrListeChamp(type, field)) + 1;
        // The per-entry vectors are rebuilt only when the count changes or on first use, so filter
        // ticks survive a rebuild that keeps the same count.
        if (n != column.count || !column.hasLists)
        {
            column.count = n;
            column.hasLists = true;
            column.names.assign(n, std::string());
            column.enabled.assign(n, 1);
            column.filter.assign(n, 0);
            // A freshly built column filters on "All" alone.
            column.filter[0] = 1;
            column.current.assign(n, 0);
        }
        column.names[0] = "All";
        for (int i = 1; i < n; ++i)
        {
            char buffer[64] = {};
            proxy_->RetourneNomListeChamp(type, field, buffer, i - 1);
            // The last byte is forced to a terminator, so a name that fills the buffer is still
            // bounded when it is copied.
            buffer[sizeof buffer - 1] = '\0';
            column.names[i] = buffer;
        }
    }
    // The tables are marked ready only after every column is filled, since MiseAJourCurrentPreset
    // refuses to run while tableReady_ is 0.
    tableReady_ = 1;
    multiple_ = 0;
    InitListePreset();
    invalid();
}

void CViewPreset::InitListePreset()
{
    if (type_ < 0)
        return;
    tableReady_ = 0;
    std::array<int*, 6> f = filterArrays();
    // The bridge counts the presets that match all six column filters, passed in the order
    // filterArrays gives.
    const int n = proxy_->RetourneNbrListePresetSelect(type_, f[0], f[1], f[2], f[3], f[4], f[5]);
    // The preset column scrolls back to the top, because the old offset may exceed the new list.
    scroll_[kPresetColumn] = 0;
    presetCount_ = std::max(0, n);
    presetNames_.clear();
    numbers_.clear();
    selection_.clear();
    factory_.clear();
    favourite_.clear();
    playing_.clear();
    // An empty or negative result leaves every per-preset vector empty and sets both indices to
    // -1, which validPreset then refuses.
    if (presetCount_ < 1)
    {
        currentIndex_ = -1;
        lastPlaying_ = -1;
    }
    else
    {
        presetNames_.resize(presetCount_);
        numbers_.resize(presetCount_);
        selection_.assign(presetCount_, 0);
        factory_.resize(presetCount_);
        favourite_.resize(presetCount_);
        playing_.assign(presetCount_, 0);
        for (int i = 0; i < presetCount_; ++i)
        {
            presetNames_[i] = boundedText(proxy_->RetourneNomPresetListSelect(type_, i));
            numbers_[i] = proxy_->RetourneNumPresetListSelect(type_, i);
            // Preset numbers below 1000 are flagged as factory presets.
            factory_[i] = numbers_[i] < 1000 ? 1 : 0;
            favourite_[i] = proxy_->RetourneIndexChampCourant(type_, 10, numbers_[i]);
        }
        // This index is used later as a position in presetNames_; each reader checks it through
        // validPreset first.
        currentIndex_ = proxy_->RetourneIndexChampCourant(type_, 9, -1);
        lastPlaying_ = 0;
    }
    tableReady_ = 1;
    invalid();
}

// Every column goes back to filtering on "All" alone; a column whose lists have not been built yet
// stays empty.
void CViewPreset::MiseAJourSelectPreset()
{
    for (FieldColumn& column : fields_)
    {
        std::fill(column.filter.begin(), column.filter.end(), 0);
        if (!column.filter.empty())
            column.filter[0] = 1;
    }
    InitListePreset();
}

// Clamps the offset to the range 0 to count minus visible rows. With 30 entries and 16 rows, most
// is 14: a request for 20 gives 14 and one for -3 gives 0.
void CViewPreset::limitScroll(int column, int wanted)
{
    const int most = std::max(0, entryCount(column) - visibleRows_);
    scroll_[column] = std::clamp(wanted, 0, most);
}

void CViewPreset::MiseAJourCurrentPreset(int type, int selection)
{
    // Runs only when the tables are ready, because it indexes the vectors that InitTablePreset and
    // InitListePreset build.
    if (type != type_ || type_ < 0 || tableReady_ == 0)
        return;
    for (FieldColumn& column : fields_)
        std::fill(column.current.begin(), column.current.end(), 0);
    for (int field : {0, 1, 6, 5, 4, 2})
    {
        const int c = columnOfField(field);
        FieldColumn& column = fields_[c];
        // Intended: a value the library does not list (-1) marks "All" as current.
        const int e = proxy_->RetourneIndexChampCourant(type, field, -1) + 1;
        // Both the count and the vector size are checked, so a column with no lists yet is
        // skipped.
        if (e >= 0 && e < column.count && e < static_cast<int>(column.current.size()))
        {
            column.current[e] = 1;
            // An entry past the first visibleRows_ - 2 rows is scrolled to about ten rows from the
            // top. With 16 rows, e = 20 asks for 10; e = 14 is not past 14, so the column stays at
            // 0.
            limitScroll(c, e > visibleRows_ - 2 ? e - 10 : 0);
        }
    }
    currentIndex_ = proxy_->RetourneIndexChampCourant(type, 9, -1);
    // A selection of -1 means "follow the current preset".
    selected_ = selection == -1 ? currentIndex_ : selection;
    if (presetCount_ > 0 && selected_ != -1)
    {
        // All ticks are cleared first; an out-of-range selection therefore leaves no preset
        // ticked.
        std::fill(selection_.begin(), selection_.end(), 0);
        if (validPreset(selected_))
        {
            selection_[selected_] = 1;
            limitScroll(kPresetColumn, selected_ > visibleRows_ - 2 ? selected_ - 10 : 0);
        }
    }
    invalid();
}

void CViewPreset::ChargeNewPreset(int type)
{
    // A preset load for another type does not touch this view.
    if (type == type_)
        MiseAJourCurrentPreset(type, -1);
}

void CViewPreset::MajCurrentSelection()
{
    // Re-marks the list while keeping the single selection held in singleSelection_ instead of
    // jumping to the current preset.
    MiseAJourCurrentPreset(type_, singleSelection_);
}

// --- Queries ----------------------------------------------------------------------------------------------

int CViewPreset::IsPresetSelected() const
{
    return (selected_ >= 0 || multiple_ != 0) ? 1 : -1;
}

const char* CViewPreset::GetNomPresetEdit(int mode)
{
    // Mode 0 prefers the selected preset, then the current one, and otherwise gives the
    // placeholder.
    if (mode == 0)
    {
        if (selected_ >= 0)
            return validPreset(selected_) ? presetNames_[selected_].c_str() : sMultipleName;
        if (validPreset(currentIndex_))
            return presetNames_[currentIndex_].c_str();
        return sMultipleName;
    }
    // Any other mode also remembers the current preset's name and factory flag, so that later
    // calls can still return them when no preset is current.
    if (validPreset(currentIndex_))
    {
        rememberedName_ = presetNames_[currentIndex_];
        rememberedFactory_ = factory_[currentIndex_];
        return rememberedName_.c_str();
    }
    // With no current preset (index below 0), the last remembered name is returned; the pointer
    // stays valid until the next remembering call.
    if (currentIndex_ < 0)
        return rememberedName_.c_str();
    return sMultipleName;
}

int CViewPreset::GetFactory() const
{
    if (selected_ >= 0 && validPreset(selected_))
        return factory_[selected_];
    // Falls back to the factory flag saved by the last GetNomPresetEdit call that was not mode 0.
    return rememberedFactory_;
}

int CViewPreset::GetFavori()
{
    if (!validPreset(selected_))
        return 0;
    // The bridge is asked again, so a change since the list was loaded is seen even though
    // favourite_ still holds the older value.
    return proxy_->RetourneIndexChampCourant(type_, 10, numbers_[selected_]);
}

int CViewPreset::GetNumPresetCourant(int which) const
{
    // A negative argument asks about the current preset, any other value about the selected one;
    // an invalid position gives -1.
    const int index = which < 0 ? currentIndex_ : selected_;
    return validPreset(index) ? numbers_[index] : -1;
}

int CViewPreset::GetIndexChamp(int field)
{
    // Fields with no column, and field 9, give -1.
    if (columnOfField(field) < 0 || field == 9)
        return -1;
    return proxy_->RetourneIndexChampCourant(type_, field, -1);
}

int CViewPreset::IsMultiple(int field)
{
    if (columnOfField(field) < 0 || field == 9)
        return -1;
    int previous = -1;
    // Counts how often the answer changes across ticked presets in list order. Answers 3, 3, 3
    // give one run and return 3; 3, 5, 3 give three runs and return -1; with no preset ticked the
    // count stays 0 and the result is -1.
    int changes = 0;
    for (int i = 0; i < presetCount_; ++i)
    {
        if (selection_[i] == 0)
            continue;
        const int answer = proxy_->RetourneIndexChampCourant(type_, field, numbers_[i]);
        if (changes == 0 || answer != previous)
            ++changes;
        previous = answer;
    }
    return changes == 1 ? previous : -1;
}

const char* CViewPreset::GetNomChamp(int field, int index) const
{
    const int c = columnOfField(field);
    if (c < 0 || field == 9)
        return nullptr;
    const FieldColumn& column = fields_[c];
    // The caller's index is shifted past "All", so an index of -1 returns "All" and index 0 the
    // bridge's first name.
    const int entry = index + 1;
    if (entry < 0 || entry >= static_cast<int>(column.names.size()))
        return nullptr;
    // The pointer stays valid only until the column's names are next rebuilt.
    return column.names[entry].c_str();
}

int CViewPreset::getNbrItem(int column) const
{
    return (column >= 0 && column < kColumns) ? entryCount(column) : 0;
}

int CViewPreset::getScrollOffset(int column) const
{
    return (column >= 0 && column < kColumns) ? scroll_[column] : 0;
}

int CViewPreset::getFlag(int column, int entry) const
{
    // For the preset column, any nonzero value counts as ticked; after an export it holds the
    // preset's number.
    if (column == kPresetColumn)
        return validPreset(entry) ? selection_[entry] : 0;
    if (column < 0 || column >= kPresetColumn)
        return 0;
    const FieldColumn& f = fields_[column];
    return (entry >= 0 && entry < static_cast<int>(f.filter.size())) ? f.filter[entry] : 0;
}

int CViewPreset::getOptionState(int option) const
{
    return (option >= 0 && option < 3) ? options_[option].state : 0;
}

int CViewPreset::entryCount(int column) const
{
    // Does no bounds check; getNbrItem and limitScroll's callers pass only valid columns.
    return column == kPresetColumn ? presetCount_ : fields_[column].count;
}

int CViewPreset::columnOfField(int field) const
{
    // A linear search of sTableIndirection; -1 means the field has no column.
    for (int c = 0; c < kColumns; ++c)
        if (sTableIndirection[c] == field)
            return c;
    return -1;
}

std::array<int*, 6> CViewPreset::filterArrays()
{
    // Columns: 0 bank, 1 type, 2 author, 3 feeling, 4 genre, 5 project.
    auto data = [&](int c) { return fields_[c].filter.empty() ? nullptr : fields_[c].filter.data(); };
    // The arrays come out as bank, author, type, genre, feeling, project, which is also the order
    // of the text parameters in the save methods. A column with no lists gives null.
    return {data(0), data(2), data(1), data(4), data(3), data(5)};
}

// --- Edits ------------------------------------------------------------------------------------------------

void CViewPreset::SaveMultiple(char* bank, char* author, char* type, char* genre, char* feeling,
                               char* project, int)
{
    // Every ticked preset gets the same field texts, with no name and a value of 0; the field
    // lists are then rebuilt because new texts may add entries.
    for (int i = 0; i < presetCount_; ++i)
        if (selection_[i] != 0)
            proxy_->ChangeNomChamp(type_, bank, author, type, genre, feeling, project, nullptr, 0,
                                   numbers_[i]);
    InitTablePreset(type_);
}

void CViewPreset::SaveEditPreset(char* bank, char* author, char* type, char* genre, char* feeling,
                                 char* project, char* name, int favourite)
{
    if (!validPreset(selected_))
        return;
    proxy_->ChangeNomChamp(type_, bank, author, type, genre, feeling, project, name, favourite,
                           numbers_[selected_]);
    // After the rebuild the list is re-marked around singleSelection_ rather than the current
    // preset.
    InitTablePreset(type_);
    MajCurrentSelection();
}

void CViewPreset::SaveAsEditPreset(char* bank, char* author, char* type, char* genre, char* feeling,
                                   char* project, char* name)
{
    if (!validPreset(selected_))
        return;
    // The copy's number, as returned by the bridge, is the one whose fields are rewritten; the
    // original is left as it was.
    const int copy = proxy_->DuplicatePreset(type_, numbers_[selected_]);
    proxy_->ChangeNomChamp(type_, bank, author, type, genre, feeling, project, name, 0, copy);
    InitTablePreset(type_);
}

void CViewPreset::MakeFavori(int value)
{
    if (!validPreset(selected_))
        return;
    // All texts are null and only the value changes; only the preset list is reloaded, since no
    // field list can change.
    proxy_->ChangeNomChamp(type_, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, value,
                           numbers_[selected_]);
    InitListePreset();
}

void CViewPreset::MakeFavoriMultiple(int value)
{
    for (int i = 0; i < presetCount_; ++i)
        if (selection_[i] != 0)
            proxy_->ChangeNomChamp(type_, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                   value, numbers_[i]);
    InitListePreset();
}

void CViewPreset::ExportSelectedPreset(char* path, char* fileName)
{
    // The export names the field of the column that menuColumn_ points to, so it does nothing
    // without a valid column.
    if (menuColumn_ < 0 || menuColumn_ >= kColumns)
        return;
    for (int i = 0; i < presetCount_; ++i)
        if (selection_[i] != 0)
            selection_[i] = numbers_[i];
    std::array<int*, 6> f = filterArrays();
    proxy_->ExportSelectedItem(type_, path, fileName, sTableIndirection[menuColumn_], f[0], f[1], f[2], f[3],
                               f[4], f[5], selection_.empty() ? nullptr : selection_.data(), presetCount_);
    invalid();
}

} // namespace velto
