// The editor binding's edit brackets: the editor works under the plug-in's control lock, and the host hears
// the begin and the end of an edit once that lock is let go, in order.
#include "platform/gui/gui_editor.h"

#include "platform/gui/headless_frame.h"
#include "platform/gui/knob.h"
#include "support/free_for_others.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace velto::test
{
namespace
{

using Entries = std::vector<std::string>;

Entries gHeard;
platform::ControlLock* gLock = nullptr;

intptr_t recordingHost(vst2::Descriptor*, int32_t opcode, int32_t index, intptr_t, void*, float)
{
    if (opcode != vst2::audioMasterBeginEdit && opcode != vst2::audioMasterEndEdit)
        return 0;
    const std::string held = gLock && !isFreeForOthers(*gLock) ? " under the lock" : "";
    gHeard.push_back((opcode == vst2::audioMasterBeginEdit ? "begin " : "end ") + std::to_string(index) +
                     held);
    return 1;
}

class SilentEffect : public vst2::AudioEffect
{
public:
    SilentEffect() : vst2::AudioEffect(&recordingHost, 1, 1) {}
    void processReplacing(float**, float**, int32_t) override {}
};

TEST(AEffGUIEditor, EditBracketsReachTheHostOnceTheControlLockIsLetGo)
{
    SilentEffect effect;
    AEffGUIEditor editor(&effect);
    gHeard.clear();
    gLock = &effect.controlLock();
    {
        const std::lock_guard<platform::ControlLock> editorWork(effect.controlLock());
        editor.beginEdit(5);
        editor.endEdit(5);
        EXPECT_EQ(gHeard, Entries{}) << "nothing while the lock is held";
    }
    EXPECT_EQ(gHeard, (Entries{"begin 5", "end 5"}));
    gLock = nullptr;
}

// A press that the window's close cuts short: the frame ends the gesture under way and every edit its
// controls left open, and the binding tells the host one end for each begin it told, in the closing request
// (once the control lock is let go), never an end for an edit it never told begun, and nothing for a release
// that comes after the close.
class CutGesture : public ::testing::Test
{
public: // the cases' steps reach in
    static constexpr int32_t kKnobTag = 5;
    static constexpr int32_t kOtherTag = 9;

    void SetUp() override
    {
        gHeard.clear();
        gLock = &effect_.controlLock();
        editor_ = std::make_unique<AEffGUIEditor>(&effect_);
        window_ = std::make_unique<gui::HeadlessFrame>(CRect(0, 0, 200, 200), editor_.get());
        knob_ = new CAnimKnob(CRect(0, 0, 40, 40), nullptr, kKnobTag, 65, 40, nullptr);
        window_->frame()->addView(knob_);
    }
    void TearDown() override
    {
        window_.reset();
        editor_.reset();
        gLock = nullptr;
    }
    /// A left press on the knob dragged up by 10 pixels.
    void drag()
    {
        window_->mouseDown(20, 20);
        window_->mouseMove(20, 10, kLButton);
    }
    /// Runs work as a host request does, under the control lock; what the host heard inside it.
    Entries request(const std::function<void()>& work)
    {
        const std::size_t before = gHeard.size();
        {
            const std::lock_guard<platform::ControlLock> hostRequest(effect_.controlLock());
            work();
        }
        return Entries(gHeard.begin() + static_cast<std::ptrdiff_t>(before), gHeard.end());
    }

    SilentEffect effect_;
    std::unique_ptr<AEffGUIEditor> editor_;
    std::unique_ptr<gui::HeadlessFrame> window_;
    CAnimKnob* knob_ = nullptr;
};

TEST_F(CutGesture, EveryEditBegunEndsOnceWhenTheWindowClosesMidGesture)
{
    struct Case
    {
        const char* name;
        std::function<void(CutGesture&)> gesture; // leaves edits open
        std::function<void(CutGesture&)> close;   // inside the closing request
        Entries begun;                            // heard from the gesture
        Entries ended;                            // heard from the closing request
    };
    const Case cases[] = {
        {"a drag, the frame closes",
         [](CutGesture& t) { t.drag(); },
         [](CutGesture& t) { t.window_->frame()->close(); },
         {"begin 5"},
         {"end 5"}},
        {"a drag pressed again by a second button, the frame closes",
         [](CutGesture& t)
         {
             t.drag();
             t.window_->mouseDown(20, 10, kLButton | kRButton);
         },
         [](CutGesture& t) { t.window_->frame()->close(); },
         {"begin 5"},
         {"end 5"}},
        {"a drag whose knob left the frame, the editor closes",
         [](CutGesture& t)
         {
             t.drag();
             t.window_->frame()->removeView(t.knob_, false); // the knob is the test's now
         },
         [](CutGesture& t)
         {
             t.editor_->close();
             std::exchange(t.knob_, nullptr)->forget();
         },
         {"begin 5"},
         {"end 5"}},
        {"an edit of another control and a drag, the editor goes",
         [](CutGesture& t)
         {
             t.editor_->beginEdit(kOtherTag);
             t.drag();
         },
         [](CutGesture& t)
         {
             t.window_.reset();
             t.editor_.reset();
         },
         {"begin 9", "begin 5"},
         {"end 5", "end 9"}},
        {"no gesture, the frame closes",
         [](CutGesture&) {},
         [](CutGesture& t) { t.window_->frame()->close(); },
         {},
         {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        c.gesture(*this);
        EXPECT_EQ(gHeard, c.begun);
        EXPECT_EQ(request([&] { c.close(*this); }), c.ended) << "each end once, after the lock is let go";
        if (window_ && knob_)
        {
            EXPECT_FALSE(knob_->isEditing());
        }

        // The release comes after the close, to a frame that is still there or to none: nothing more.
        if (window_)
        {
            EXPECT_EQ(request([&] { window_->mouseUp(20, 10); }), Entries{});
        }
        if (editor_)
        {
            EXPECT_EQ(request([&] { editor_->endEdit(kKnobTag); }), Entries{}) << "no end never begun";
        }
    }
}

} // namespace
} // namespace velto::test
