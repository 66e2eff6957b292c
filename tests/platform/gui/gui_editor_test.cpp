// The editor binding's edit brackets: the editor works under the plug-in's control lock, and the host hears
// the begin and the end of an edit once that lock is let go, in order.
#include "platform/gui/gui_editor.h"

#include "support/free_for_others.h"

#include <gtest/gtest.h>

#include <mutex>
#include <string>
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

} // namespace
} // namespace velto::test
