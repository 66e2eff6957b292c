// How the frame routes mouse events: capture after a handled press, nothing after an unhandled one, the
// views below a refusing view, and views removed from inside their own events.
#include "kit_fixture.h"

#include "platform/gui/view_container.h"

#include "support/case_names.h"

#include <gtest/gtest.h>

namespace velto::test
{
namespace
{

// A view that answers presses with a set result and logs what reaches it.
class Probe : public CView
{
public:
    // The probe keeps a reference to the test's log, so the log must outlive it. Each test
    // declares the log before the frame, so views freed with the frame still log into a live
    // vector.
    Probe(const CRect& size, CMouseEventResult answer, std::vector<std::string>& log, std::string name)
        : CView(size), answer_(answer), log_(log), name_(std::move(name))
    {
    }
    // Logging destruction shows exactly when the frame frees the view, relative to the event that
    // removed it.
    ~Probe() override { log_.push_back(name_ + " destroyed"); }

    // Logging before and after onDown shows whether work done in the hook, such as removing the
    // view, happened inside the handler. It also shows whether destruction waited until the
    // handler returned. The point is logged in the view's own coordinates.
    CMouseEventResult onMouseDown(CPoint& where, const CButtonState&) override
    {
        log_.push_back(name_ + " down " + std::to_string(int(where.x)) + "," + std::to_string(int(where.y)));
        if (onDown)
            onDown(this);
        log_.push_back(name_ + " down returns");
        return answer_;
    }
    CMouseEventResult onMouseMoved(CPoint& where, const CButtonState&) override
    {
        log_.push_back(name_ + " moved " + std::to_string(int(where.x)) + "," + std::to_string(int(where.y)));
        return kMouseEventHandled;
    }
    CMouseEventResult onMouseUp(CPoint&, const CButtonState&) override
    {
        log_.push_back(name_ + " up");
        return kMouseEventHandled;
    }

    // Runs in the middle of a press, between the two log entries.
    std::function<void(Probe*)> onDown;

private:
    CMouseEventResult answer_;
    std::vector<std::string>& log_;
    std::string name_;
};

struct CaptureCase
{
    const char* name;
    CMouseEventResult answer;
    std::vector<std::string> expected; // after press at (15,15), move to (300,200), release
};

// Makes gtest print only the case's name when it reports a case.
void PrintTo(const CaptureCase& c, std::ostream* os)
{
    *os << c.name;
}

class Capture : public ::testing::TestWithParam<CaptureCase>
{
};

// The frame point (15,15) minus the container origin (10,10) gives the probe (5,5), and (300,200)
// gives (290,190). Only a handled press captures the pointer and receives the move and the
// release. A refused press or a press used up at once gets nothing after the press.
TEST_P(Capture, MovesAndReleaseFollowOnlyAHandledPress)
{
    const CaptureCase& c = GetParam();
    std::vector<std::string> log;
    gui::HeadlessFrame headless(CRect(0, 0, 400, 300));
    // The probe sits in a container at (10, 10): it sees points in the container's coordinates.
    auto* box = new CViewContainer(CRect(10, 10, 110, 110));
    box->addView(new Probe(CRect(0, 0, 50, 50), c.answer, log, "probe"));
    headless.frame()->addView(box);

    headless.mouseDown(15, 15);
    headless.mouseMove(300, 200, kLButton); // far outside: a captured view still gets it
    headless.mouseUp(300, 200);
    EXPECT_EQ(log, c.expected);
}

INSTANTIATE_TEST_SUITE_P(Frame, Capture,
                         ::testing::Values(CaptureCase{"handled",
                                                       kMouseEventHandled,
                                                       {"probe down 5,5", "probe down returns",
                                                        "probe moved 290,190", "probe up"}},
                                           CaptureCase{"not_handled",
                                                       kMouseEventNotHandled,
                                                       {"probe down 5,5", "probe down returns"}},
                                           CaptureCase{"used_up_at_once",
                                                       kMouseDownEventHandledButDontNeedMovedOrUpEvents,
                                                       {"probe down 5,5", "probe down returns"}}),
                         test::kCaseName);

// Both probes cover the same rectangle. "above" was added last, so it is topmost and is the only
// one to hear the move. The frame point (25,30) reaches it as (15,20) in the container's
// coordinates.
TEST(Frame, AHoveringPointerReachesTheTopmostViewUnderItInItsCoordinates)
{
    std::vector<std::string> log;
    gui::HeadlessFrame headless(CRect(0, 0, 400, 300));
    auto* box = new CViewContainer(CRect(10, 10, 110, 110));
    box->addView(new Probe(CRect(0, 0, 50, 50), kMouseEventHandled, log, "below"));
    box->addView(new Probe(CRect(0, 0, 50, 50), kMouseEventHandled, log, "above"));
    headless.frame()->addView(box);

    headless.mouseMove(25, 30, 0);
    headless.mouseMove(300, 200, 0); // over no view: nothing receives it
    EXPECT_EQ(log, (std::vector<std::string>{"above moved 15,20"}));
}

// These probes sit straight in the frame, so the point stays (20,20). When "above" refuses the
// press, the frame offers it to "below". Because "below" handled the press, the release goes to
// it.
TEST(Frame, APressRefusedOnTopReachesTheViewBelow)
{
    std::vector<std::string> log;
    gui::HeadlessFrame headless(CRect(0, 0, 100, 100));
    headless.frame()->addView(new Probe(CRect(0, 0, 50, 50), kMouseEventHandled, log, "below"));
    headless.frame()->addView(new Probe(CRect(0, 0, 50, 50), kMouseEventNotHandled, log, "above"));
    headless.mouseDown(20, 20);
    headless.mouseUp(20, 20);
    EXPECT_EQ(log, (std::vector<std::string>{"above down 20,20", "above down returns", "below down 20,20",
                                             "below down returns", "below up"}));
}

// The hook removes the probe from inside its own press. The log shows "down returns" before
// "destroyed", so freeing waits until the handler has finished.
TEST(Frame, AViewRemovedInItsOwnPressIsDestroyedAfterTheEventReturns)
{
    std::vector<std::string> log;
    gui::HeadlessFrame headless(CRect(0, 0, 100, 100));
    auto* probe = new Probe(CRect(0, 0, 50, 50), kMouseEventHandled, log, "probe");
    probe->onDown = [&](Probe* self) { headless.frame()->removeView(self); };
    headless.frame()->addView(probe);

    headless.mouseDown(20, 20);
    // Removed while pressed: its own handler finished first, then it went; no release reaches it.
    headless.mouseUp(20, 20);
    EXPECT_EQ(log, (std::vector<std::string>{"probe down 20,20", "probe down returns", "probe destroyed"}));
    EXPECT_EQ(headless.frame()->getNbViews(), 0);
}

// With the second argument false the probe is removed but not freed. The press had captured the
// pointer, yet neither the move nor the release reaches the probe.
TEST(Frame, ARemovedViewKeptByTheCallerGetsNoFurtherEvents)
{
    std::vector<std::string> log;
    gui::HeadlessFrame headless(CRect(0, 0, 100, 100));
    auto* probe = new Probe(CRect(0, 0, 50, 50), kMouseEventHandled, log, "probe");
    headless.frame()->addView(probe);
    headless.mouseDown(20, 20);
    headless.frame()->removeView(probe, false); // hidden, not released
    headless.mouseMove(30, 30, kLButton);
    headless.mouseUp(30, 30);
    EXPECT_EQ(log, (std::vector<std::string>{"probe down 20,20", "probe down returns"}));
    // Once added again the frame holds it, so it is freed with the frame at the end of the test.
    headless.frame()->addView(probe); // back, owned again by the frame
    EXPECT_TRUE(headless.frame()->isChild(probe));
}

// The frame is 200 wide, so x=250 lies outside it even during a drag with the button held. A
// release outside leaves the pointer outside.
TEST(Frame, ThePointerIsInsideFromItsFirstEventOverTheWindowUntilItLeaves)
{
    gui::HeadlessFrame headless(CRect(0, 0, 200, 100));
    CFrame* frame = headless.frame();
    EXPECT_FALSE(frame->isMouseInside()) << "no pointer event yet";
    headless.mouseMove(20, 20);
    EXPECT_TRUE(frame->isMouseInside());
    frame->platformMouseExited();
    EXPECT_FALSE(frame->isMouseInside());
    headless.mouseDown(20, 20);
    EXPECT_TRUE(frame->isMouseInside());
    headless.mouseMove(250, 20, kLButton); // a drag reported beyond the window
    EXPECT_FALSE(frame->isMouseInside());
    headless.mouseUp(250, 20);
    EXPECT_FALSE(frame->isMouseInside());
}

// redrawDirty returns the area it redrew. The first call covers the whole 200x100 frame and a
// second call finds nothing. After invalid(), only the view's rectangle (20,30,60,50) is redrawn,
// and since the view sits straight in the frame its coordinates are the frame's.
TEST(Frame, IdleRedrawsOnlyTheDirtyArea)
{
    gui::HeadlessFrame headless(CRect(0, 0, 200, 100));
    auto* view = new CView(CRect(20, 30, 60, 50));
    headless.frame()->addView(view);
    EXPECT_EQ(headless.frame()->redrawDirty(), CRect(0, 0, 200, 100)); // first: everything
    EXPECT_TRUE(headless.frame()->redrawDirty().isEmpty());            // nothing changed
    view->invalid();
    EXPECT_EQ(headless.frame()->redrawDirty(), CRect(20, 30, 60, 50));
}

} // namespace
} // namespace velto::test
