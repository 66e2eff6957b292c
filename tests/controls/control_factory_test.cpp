/*
 * Tests how the skin table routes parameter broadcasts and hit lookups to registered receivers,
 * and how it builds controls. A fake receiver logs every call into a shared list and answers a
 * fixed tag to every lookup. Updates go to each receiver of an index in registration order.
 * Control kinds are created once, on first request. Builders place views inside the window or a
 * container, and register them so that window points resolve to their parameter index.
 */
#include "controls/push_button.h"
#include "controls/rotary_knob.h"

#include "controls_fixture.h"

namespace velto::test
{
namespace
{

/// Answers a fixed tag and item under every point and logs what reaches it.
class FakeReceiver : public CReceptionMiseAJourComposant
{
public:
    // calls_ is held by reference, so the list must outlive the receiver. A tag of -1 makes every
    // hit lookup miss.
    FakeReceiver(std::string name, std::vector<std::string>& calls, int32_t tag = -1,
                 const char* item = nullptr)
        : name_(std::move(name)), calls_(calls), tag_(tag), item_(item)
    {
    }
    void MiseAJourComposant(int32_t index, float value) override
    {
        calls_.push_back(name_ + " update " + std::to_string(index) + " " + std::to_string(value));
    }
    void MiseAJourEnableMenu(float entry, int32_t enable) override
    {
        calls_.push_back(name_ + " enable " + std::to_string(entry) + " " + std::to_string(enable));
    }
    const char* GetItemName(int32_t) override
    {
        calls_.push_back(name_ + " item");
        return item_;
    }
    int32_t GetIndexVST(int32_t, int32_t) override { return tag_; }
    // The tag is written to all four outputs, so a test can tell which receiver answered last.
    void getCentreTaille(int32_t, int32_t, int32_t, int32_t* x, int32_t* y, int32_t* w, int32_t* h) override
    {
        *x = *y = *w = *h = tag_;
    }

private:
    std::string name_;
    std::vector<std::string>& calls_;
    int32_t tag_;
    const char* item_;
};

class ControlFactory : public ControlsTest
{
protected:
    std::vector<std::string> calls;
};

TEST_F(ControlFactory, BroadcastsReachTheReceiversOfAnIndexInOrder)
{
    // Receiver C is registered under index 7, so it only sees the enable call.
    FakeReceiver a("A", calls, -1, "first"), b("B", calls, -1, "second"), other("C", calls);
    skins.addParameterListener(12, &a);
    skins.addParameterListener(7, &other);
    skins.addParameterListener(12, &b);
    skins.MiseAjourComposantGraphique(12, 0.5f);
    skins.MiseAjourComposantGraphique(99, 0.5f); // nobody registered
    skins.MiseAJourEnableMenu(7, 3.0f, 0);
    // Only the first receiver of index 12 is asked for its item, as the single "A item" entry
    // shows.
    EXPECT_STREQ(skins.getCurrentItem(12), "first");
    EXPECT_EQ(calls, (std::vector<std::string>{"A update 12 0.500000", "B update 12 0.500000",
                                               "C enable 3.000000 0", "A item"}));
}

TEST_F(ControlFactory, RemovingAPairRemovesEveryEntryOfItAndKeepsTheOthers)
{
    FakeReceiver a("A", calls), b("B", calls);
    skins.addParameterListener(3, &a);
    skins.addParameterListener(3, &b);
    // Receiver A is now registered twice under index 3, and one removal takes out both entries.
    skins.addParameterListener(3, &a);
    skins.removeParameterListener(3, &a);
    skins.MiseAjourComposantGraphique(3, 1.0f);
    EXPECT_EQ(calls, std::vector<std::string>{"B update 3 1.000000"});
}

TEST_F(ControlFactory, HitSearchAnswersTheLowestIndexAndPositionTheLastReceiver)
{
    FakeReceiver high("H", calls, 40), low("L", calls, 5), none("N", calls, -1);
    skins.addParameterListener(40, &high);
    skins.addParameterListener(2, &none);
    skins.addParameterListener(5, &low);
    // The receiver under index 2 answers -1 and is skipped. Of the hits 40 and 5, the lowest, 5,
    // is returned.
    EXPECT_EQ(skins.GetIndexVST(1, 1), 5);

    int32_t out[4] = {7, 7, 7, 7};
    skins.GetViewPositionActive(99, 0, 0, &out[0], &out[1], &out[2], &out[3]);
    EXPECT_EQ(out[0], 7); // no receiver: untouched
    // Index 40 now has H then L. Each receiver writes the outputs, so L's 5 is what remains.
    skins.addParameterListener(40, &low);
    skins.GetViewPositionActive(40, 0, 0, &out[0], &out[1], &out[2], &out[3]);
    EXPECT_EQ(out[0], 5); // the second receiver's answer remains
}

TEST_F(ControlFactory, AKindIsCreatedOnceItHasRecords)
{
    skins.GetTypeBoutonRotatif(0);
    // The second request reuses the list built by the first, so the creator runs once.
    skins.GetTypeBoutonRotatif(0);
    EXPECT_EQ(skins.knobCreations, 1);
    // Only record 0 exists, so record 1 gives nullptr.
    EXPECT_EQ(skins.GetTypeBoutonRotatif(1), nullptr);
    EXPECT_EQ(skins.GetTypeLed(0), nullptr); // a kind the skins do not fill
}

TEST_F(ControlFactory, ARecordNumberOutsideItsListBuildsNothing)
{
    const int32_t views = window.frame()->getNbViews();
    // Both calls name records outside their lists: no view is added and no point resolves to an
    // index.
    EXPECT_EQ(skins.InitBoutonRotatif(0, 0, 1, 5, 0, 0, &log, nullptr), nullptr);
    EXPECT_EQ(skins.InitKick(0, 0, 0, 1, -1, 0, 0, &log, nullptr), nullptr);
    EXPECT_EQ(window.frame()->getNbViews(), views);
    EXPECT_EQ(skins.GetIndexVST(10, 10), -1);
}

TEST_F(ControlFactory, BuildersPlaceControlsInTheWindowAndMarkTheirKinds)
{
    SharedPointer<CViewContainer> panel = makeOwned<CViewContainer>(CRect(100, 200, 300, 400));
    // The extra reference balances the one the window takes over in addView.
    panel->remember();
    window.frame()->addView(panel.get());
    CBoutonRotatif* knob = skins.InitBoutonRotatif(10, 20, 4, 0, 100, 200, &log, panel.get());
    // The knob is 60 x 60 at (10, 20) inside the panel, in panel coordinates.
    EXPECT_EQ(knob->getViewSize(), CRect(10, 20, 70, 80));
    // The panel origin (100, 200) plus the knob's centre (40, 50) gives the window point (140,
    // 250).
    EXPECT_EQ(skins.GetIndexVST(140, 250), 4); // the window point of its centre
    // The centre in panel coordinates is not a window hit.
    EXPECT_EQ(skins.GetIndexVST(40, 50), -1);
    EXPECT_EQ(skins.GetViewIndexVST(knob, 0, 0), 4);
    knob->setMouseEnabled(false);
    // A view that ignores the mouse is no longer found.
    EXPECT_EQ(skins.GetViewIndexVST(knob, 0, 0), -1);
    // The panel is not a registered control, so it answers -1.
    EXPECT_EQ(skins.GetViewIndexVST(panel.get(), 0, 0), -1);

    CKick* button = skins.InitKick(0, 0, 0, 6, 0, 0, 0, &log, nullptr);
    // The button built here answers -1 from the view lookup.
    EXPECT_EQ(skins.GetViewIndexVST(button, 0, 0), -1);
}

} // namespace
} // namespace velto::test
