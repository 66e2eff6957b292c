// CViewPreset — the preset browser: six filter columns (bank, type, author, feeling, style, project) and a
// preset column with factory marker, favourite star and reject mark, three option buttons, a right-click
// menu, a confirmation box and an in-place name field. It reads and changes the library only through the
// plug-in proxy, and asks its owner for file dialogs. The editor never builds it. [control]
#pragma once

#include "controls/plugin_proxy.h"
#include "controls/update_receiver.h"
#include "extra-controls/preset_browser_callback.h"
#include "platform/gui/color.h"
#include "platform/gui/control.h"
#include "platform/gui/font.h"
#include "platform/gui/param_display.h"

#include <array>
#include <string>
#include <vector>

namespace velto
{

class CViewPreset : public CControl, public CReceptionMiseAJourComposant
{
public:
    static constexpr int kColumns = 7;
    static constexpr int kPresetColumn = 6;
    static constexpr int kTextSize = 128; // names, titles, edit names
    static constexpr int kPathSize = 512; // export path and file name
    /// Library field of each column.
    static constexpr std::array<int, kColumns> sTableIndirection = {0, 6, 1, 4, 5, 2, 9};

    /// Colour roles, in the order of the colour table.
    enum ColorRole
    {
        kDisabledFill,
        kDisabledText,
        kEnabledFill,
        kEnabledText,
        kCurrentDisabledText,
        kSelectedCurrentText,
        kSelectedFill,
        kSelectedText,
        kSelectedFrame,
        kButtonFill,
        kButtonText,
        kBoxFill,
        kBoxText,
        kSelectedCurrentFill,
        kCurrentFill,
        kFrame,
        kTitleText,
        kColorRoles
    };

    CViewPreset(CViewPresetCallback* callback, const CRect& size, IControlListener* listener, int32_t tag,
                CInterfaceEffetVst* proxy, CBitmap* background, int layoutStyle, double factor);
    ~CViewPreset() override;
    CViewPreset(const CViewPreset&) = delete;
    CViewPreset& operator=(const CViewPreset&) = delete;

    /// Refused: a copy would share the lists and the name field.
    CView* newCopy() const override { return nullptr; }

    // Configuration.
    /// The rows' font; the name field takes it too.
    void setFont(CFontDesc* font);
    void SetFacteurTailleGUI(double factor) { factor_ = factor; }
    void SetInterface(CInterfaceEffetVst* proxy) { proxy_ = proxy; }
    void SetPositionEdit(int x, int y);
    /// Kinds 0 and 1 arrows, 2 factory marker, 4 play icon, 6 reject mark, 7 star, 8 factory button.
    void SetImage(int kind, int subImageCount, CBitmap* bitmap);
    void SetCurrentPresetOnly(int state);
    void MiseAJourComposant(int32_t index, float value) override;

    // Tables.
    void InitTablePresetMajCurrent(int type);
    void InitTablePreset(int type);
    void InitListePreset();
    void MiseAJourSelectPreset();
    void MiseAJourCurrentPreset(int type, int selection);
    void ChargeNewPreset(int type);
    void MajCurrentSelection();

    // Queries.
    int IsPresetSelected() const;
    const char* GetNomPresetEdit(int mode);
    int GetFactory() const;
    int GetFavori();
    int GetNumPresetCourant(int which) const;
    int GetIndexChamp(int field);
    int IsMultiple(int field);
    const char* GetNomChamp(int field, int index) const;
    int getNbrItem(int column) const;
    int getPresetType() const { return type_; }
    int isMultipleSelection() const { return multiple_; }

    // Edits.
    void SaveMultiple(char* bank, char* author, char* type, char* genre, char* feeling, char* project, int);
    void SaveEditPreset(char* bank, char* author, char* type, char* genre, char* feeling, char* project,
                        char* name, int favourite);
    void SaveAsEditPreset(char* bank, char* author, char* type, char* genre, char* feeling, char* project,
                          char* name);
    void MakeFavori(int value);
    void MakeFavoriMultiple(int value);
    void ExportSelectedPreset(char* path, char* fileName);

    // Drawing.
    void draw(CDrawContext* context) override;
    void drawColonne(CDrawContext* context, int column);
    void drawItem(CDrawContext* context, int column, int entry, int row);
    void DrawStringCross(CDrawContext* context, const std::string& text, const CRect& rect);

    // Mouse, wheel, keys and renaming.
    CMouseEventResult onMouseDown(CPoint& where, const CButtonState& buttons) override;
    CMouseEventResult onMouseUp(CPoint& where, const CButtonState& buttons) override;
    CMouseEventResult onMouseMoved(CPoint& where, const CButtonState& buttons) override;
    bool onWheel(const CPoint& where, const CMouseWheelAxis& axis, const float& distance,
                 const CButtonState& buttons) override;
    /// Always -1, so that the owner sees every key too.
    int32_t onKeyDown(VstKeyCode& key) override;
    void SuiviValueChanged();
    void PressFlecheKb(int direction);
    int GetColClick(const CPoint& where) const;
    int GetLigneClick(const CPoint& where, int rows) const;
    bool GetRectClick(const CRect& rect, const CPoint& where) const { return rect.pointInside(where); }
    void UpdateEnableList(int unused = 0);
    void gestionClickDroit(int row, int column, int isPresetColumn);

    // State a caller may look at.
    CTextEdit* getNameField() const { return nameField_; }
    const std::string& getTitle(int column) const { return titles_[column]; }
    bool isScrollBarShown() const { return scrollBarShown_ != 0; }
    bool isMenuOnFactoryPreset() const { return factoryMenu_ != 0; }
    bool isNameFieldOpen() const { return nameFieldOpen_ != 0; }
    bool isMenuShown() const { return menuShown_ != 0; }
    bool isDeleteConfirmationShown() const { return confirmDelete_ != 0; }
    bool isExportConfirmationShown() const { return confirmExport_ != 0; }
    int getScrollOffset(int column) const;
    int getSelectedIndex() const { return selected_; }
    int getCurrentIndex() const { return currentIndex_; }
    int getVisibleRows() const { return visibleRows_; }
    /// The filter (field columns) or selection (preset column) flag of an entry, 0 outside the column.
    int getFlag(int column, int entry) const;
    int getOptionState(int option) const;
    const CColor& getColor(ColorRole role) const { return colors_[role]; }
    /// Rectangles in view coordinates.
    CRect columnRect(int column) const;
    CRect rowRect(int column, int row) const;
    CRect menuItemRect(int item) const { return menuItems_[item]; }
    CRect yesRect() const { return yesRect_; }
    CRect noRect() const { return noRect_; }
    CRect optionRect(int option) const;
    CRect upArrowRect(int column) const;
    CRect downArrowRect(int column) const;
    CRect thumbRect() const { return thumbRect_; }
    /// Hit ranges of the star, reject mark and play icon of the last drawn preset row.
    std::pair<int, int> starRange() const { return {starLeft_, starRight_}; }
    std::pair<int, int> rejectRange() const { return {rejectLeft_, rejectRight_}; }
    std::pair<int, int> playRange() const { return {playLeft_, playRight_}; }

private:
    struct Picture
    {
        CBitmap* bitmap = nullptr;
        int count = 1;
        int width = 0;
        int height = 0;
    };
    struct FieldColumn
    {
        int count = 1;
        bool hasLists = false;
        std::vector<std::string> names;
        std::vector<int> enabled, filter, current;
    };
    struct OptionButton
    {
        CRect rect;
        int state = 0;
        int pending = 0;
    };

    int TX(double v) const { return static_cast<int>(factor_ * v); }
    int TY(double v) const { return static_cast<int>(factor_ * v); }
    void setLayout();
    void SetColorElement();
    void placeOptionButtons();
    void setTitles();
    int entryCount(int column) const;
    int columnLeft(int column) const;
    int columnRight(int column) const;
    CPoint relative(const CPoint& where) const;
    void scrollBy(int column, int step);
    /// Where the preset the menu opened on is listed now; -1 when no entry holds its number and name.
    int menuPresetEntry() const;
    void limitScroll(int column, int wanted);
    bool validPreset(int entry) const { return entry >= 0 && entry < presetCount_; }
    /// The six filter arrays in the bridge's order bank, author, type, genre, feeling, project.
    std::array<int*, 6> filterArrays();
    int columnOfField(int field) const;
    void openNameField();
    void closeNameField();
    void drawPicture(CDrawContext* context, const Picture& picture, const CRect& rect, int subImage);
    void drawButtonBox(CDrawContext* context, const CRect& rect, const char* label);
    void pressConfirmation(const CPoint& p);
    void pressMenu(const CPoint& p);
    bool pressIcon(const CPoint& p, int left, int right, int kind);
    void pressEntry(int column, int entry, int row, const CButtonState& buttons);

    CViewPresetCallback* callback_;
    CInterfaceEffetVst* proxy_;
    int layout_;
    double factor_;
    int type_ = -1;
    int multiple_ = 0;
    int tableReady_ = 0;
    int arrowHold_ = 0;
    CPoint lastPointer_;
    int fieldTextLimit_ = 15;
    int presetTextLimit_ = 30;
    int visibleRows_ = 16;
    int originX_ = 0;
    int originY_ = 0;
    int editX_ = 0;
    int editY_ = 0;
    std::array<CColor, kColorRoles> colors_{};

    int confirmDelete_ = 0;
    int confirmExport_ = 0;
    int menuShown_ = 0;
    int presetMenu_ = 0;
    int factoryMenu_ = 0;
    std::array<CRect, 3> menuItems_{}; // the k-th item's rectangle
    CRect line1_, line2_, boxRect_, yesRect_, noRect_, thumbRect_;
    int dragReference_ = 0;
    int scrollBarShown_ = 0;
    int dragging_ = 0;
    int arrowWidth_ = 0;
    int arrowHeight_ = 0;
    std::array<Picture, 9> pictures_{};
    int starLeft_ = 0, starRight_ = 0, rejectLeft_ = 0, rejectRight_ = 0, playLeft_ = 0, playRight_ = 0;
    std::vector<int> playing_;
    int lastPlaying_ = -1;
    std::array<OptionButton, 3> options_{}; // favourites only, rejected hidden, factory shown

    CTextEdit* nameField_ = nullptr;
    int nameFieldOpen_ = 0;
    int nameFieldPending_ = 0;
    std::string editName_;
    std::string newName_;
    int menuColumn_ = -1;
    int menuRow_ = -1;
    int menuNumber_ = -1; // the number of the preset the menu opened on; -1 for a field column
    int selected_ = -1;
    int singleSelection_ = -1;
    int arrowColumn_ = -1;
    std::array<int, kColumns> upPressed_{}, downPressed_{}, scroll_{};
    int currentOnly_ = 0;

    int left_ = 0, top_ = 0, presetWidth_ = 0, fieldWidth_ = 0, rowHeight_ = 1, gap_ = 0, margin_ = 0;
    std::array<std::string, kColumns> titles_{};
    std::array<FieldColumn, kPresetColumn> fields_{};

    std::string rememberedName_ = "Unknown";
    int rememberedFactory_ = 1;
    int presetCount_ = 0;
    std::vector<std::string> presetNames_;
    std::vector<int> numbers_, selection_, factory_, favourite_;
    int currentIndex_ = -1;

    std::array<char, kPathSize> exportPath_{};
    std::array<char, kPathSize> exportName_{};
    CFontDesc* font_ = nullptr;
};

} // namespace velto
