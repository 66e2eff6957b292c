// LibraryFixture — a temporary copy of the fixture library (Factory/ and User/) with a program library on it.
#pragma once

#include "params/text_field.h"
#include "presets/preset_manager.h"
#include "recording_callback.h"
#include "support/temp_dir.h"
#include "test_files.h"

#include <gtest/gtest.h>

#include <vector>

namespace velto::test
{

// Each test gets its own temporary root holding a copy of the fixture library, and a program
// library whose install points at that copy's Factory/ and User/ folders and whose zone pointer is
// `zone`.
class LibraryFixture : public ::testing::Test
{
protected:
    LibraryFixture()
    {
        copyFixtureLibrary(root.path());
        library.SetPtInstall(factory.c_str(), user.c_str());
        library.SetPtrZoneChunk(&zone);
    }

    // Returns the preset numbers of a list, in the list's own order.
    static std::vector<int> numbersOf(const std::vector<InfoPreset>& list)
    {
        std::vector<int> numbers;
        for (const InfoPreset& info : list)
            numbers.push_back(info.NumeroPreset);
        return numbers;
    }

    // Returns the numbers of the library's store, in the order its iteration gives them.
    std::vector<int> storeNumbers() const
    {
        std::vector<int> numbers;
        for (const auto& [number, info] : library.presets())
            numbers.push_back(number);
        return numbers;
    }

    // Members are built in declaration order, so `root` must come first: `factory` and `user` are
    // built from its path.
    TempDir root;
    std::string factory = root.file("Factory/");
    std::string user = root.file("User/");
    InfoPreset zone{};
    RecordingCallback callback;
    // Takes the callback's address, so `callback` must stay declared above it.
    CGestionPreset library{&callback, kTypeProgramme};
};

} // namespace velto::test
