// CChoix — the library's option menu: a parameter menu (entry number = parameter value), a command menu or a
// nested menu whose sub-menus are CChoix of their own. Adds to the kit's menu the entry operations, a global
// tag, display modes that show a sub-menu's choice in the closed menu, an alternative text, a hover
// rectangle, a switchable background and the receiver operations. [control]
#pragma once

#include "controls/update_receiver.h"
#include "platform/gui/option_menu.h"

#include <cstdint>

namespace velto
{

class CInterfaceEffetVst;

inline constexpr int32_t kAlternativeTextSize = 512; // 511 characters and the terminator

class CChoix : public COptionMenu, public CReceptionMiseAJourComposant
{
public:
    CChoix(const CRect& size, IControlListener* listener, int32_t tag, CBitmap* background,
           CBitmap* pressedBitmap, CBitmap* secondBitmap, long style, long number, CInterfaceEffetVst* proxy);

    CView* newCopy() const override;
    void draw(CDrawContext* context) override;
    /// Handles no key: the menu opens by mouse only.
    int32_t onKeyDown(VstKeyCode& key) override;

    void MiseAJourComposant(int32_t index, float value) override;
    void ChangementTypeComposant(int32_t index, long type) override;
    int32_t GetIndexVST(int32_t x, int32_t y) override;
    int32_t GetTagVST() override;
    CBitmap* GetBackground() override;
    void MiseAJourMenuSousMenu(int32_t index, float entry, float subEntry) override;
    void MiseAJourMenuSousMenu2(int32_t index, float entry, float subEntry, float subSubEntry) override;
    void MiseAJourEnableMenu(float entry, int32_t enabled) override;
    const char* GetItemName(int32_t n) override;

    /// The text "-" makes a separator.
    void AjoutMenu(const char* text, int32_t enabled);
    void AjoutSousMenu(CChoix* subMenu, const char* title);
    void setEntry(int32_t n, const char* text, int32_t enabled);
    void setEnable(int32_t n, int32_t enabled);
    void SetSousMenuDisplayMode(int32_t mode, int32_t second);
    int32_t GetSousMenuDisplayMode() const { return displayMode_; }
    void SetTagGlobal(int32_t tag) { globalTag_ = tag; }
    int32_t GetTagGlobal() const { return globalTag_; }
    void SetTagMenu(int32_t tag) { menuTag_ = tag; }
    int32_t GetTagMenu() const { return menuTag_; }
    void SetTagParent(int32_t tag) { parentTag_ = tag; }
    int32_t GetTagParent() const { return parentTag_; }
    /// A text of 512 or more characters turns the alternative text off instead of being cut.
    void SetOtherString(int32_t flag, const char* text);
    int32_t GetOtherStringFlag() const { return otherFlag_; }
    const char* GetOtherString() const { return other_; }
    float getValueMenu() const;
    float getValueSousMenu() const;
    /// Clears the check marks of the entries and of their sub-menus' entries (one level).
    void UncheckAll();
    void setNewPosition(int32_t x, int32_t y);
    const CRect& hoverRect() const { return hover_; }
    /// The title the closed menu shows in its display mode; null for none.
    const char* shownTitle() const;

private:
    void dropFocus();
    /// A menu that shows its choice on a picture marks itself as a drop-down at its right end.
    bool showsDropMark();
    void drawDropMark(CDrawContext* context);

    int32_t x_;
    int32_t y_;
    CInterfaceEffetVst* proxy_; // kept, not used
    long number_;               // kept, not used
    CBitmap* normal_;
    CBitmap* second_; // kept, not used
    CBitmap* alternative_;
    CRect hover_;
    CRect unused_;
    int32_t mouseActive_ = 1;
    int32_t otherFlag_ = 0;
    int32_t displayMode_ = 0;
    int32_t globalTag_;
    int32_t menuTag_ = 0;
    int32_t parentTag_ = 0;
    char other_[kAlternativeTextSize] = {};
};

} // namespace velto
