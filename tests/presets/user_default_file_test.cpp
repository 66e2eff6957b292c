#include "presets/user_default_file.h"

#include "params/param_keys.h"
#include "support/temp_dir.h"
#include "test_files.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

namespace velto::test
{
namespace
{

class UserDefaults : public ::testing::Test
{
protected:
    float& detune(DefaultPrograms& d) { return d.ProgrammeDefaut.global[findParamKey("DETUNE")->position]; }
    bool isBuiltIn(const DefaultPrograms& d)
    {
        return std::memcmp(&d.ProgrammeDefaut, &builtIn.ProgrammeDefaut, sizeof d.ProgrammeDefaut) == 0;
    }

    UserDefaults() { builtIn.InitValeurDefaut(); }

    TempDir root;
    std::string folder = root.path() + "/";
    ParamContext context;
    DefaultPrograms builtIn;
    DefaultPrograms defaults;
};

TEST_F(UserDefaults, MissingFileGivesTheBuiltInTable)
{
    defaults.InitValeurDefaut();
    detune(defaults) = 0.9f;
    EXPECT_EQ(UserDefaultFile::LectureFichierDefaut(folder, defaults, context), 0);
    EXPECT_TRUE(isBuiltIn(defaults));
}

TEST_F(UserDefaults, FileStartsWithTwoVersionLinesThenIndexZero)
{
    defaults.InitValeurDefaut();
    ASSERT_TRUE(UserDefaultFile::EcritureFichierDefaut(folder, defaults.ProgrammeDefaut));
    const std::vector<std::string> lines = linesOf(readFile(folder + "InitSettings"));
    ASSERT_GT(lines.size(), 10u);
    EXPECT_EQ(lines[0], "!VERSION_PRESET#2.000000e+00#");
    EXPECT_EQ(lines[1], "!VERSION_PRESET#2.000000e+00#");
    for (int layer = 0; layer < 8; ++layer)
        EXPECT_EQ(lines[static_cast<std::size_t>(2 + layer)].rfind(
                      "!COARSE_TUNE_OSCILLATEUR1#" + std::to_string(layer) + "#", 0),
                  0u);
}

TEST_F(UserDefaults, WrittenTableReadsBack)
{
    defaults.InitValeurDefaut();
    detune(defaults) = 0.25f;
    defaults.ProgrammeDefaut.layers[6].Valeurs[1] = 0.875f;
    ASSERT_TRUE(UserDefaultFile::EcritureFichierDefaut(folder, defaults.ProgrammeDefaut));
    DefaultPrograms back;
    EXPECT_EQ(UserDefaultFile::LectureFichierDefaut(folder, back, context), 1);
    EXPECT_EQ(detune(back), 0.25f);
    EXPECT_EQ(back.ProgrammeDefaut.layers[6].Valeurs[1], 0.875f);
    back.ProgrammeDefaut.layers[6].Valeurs[1] = builtIn.ProgrammeDefaut.layers[6].Valeurs[1];
    detune(back) = detune(builtIn);
    // Every value of the parameter area is back to the built-in one (the information block of an empty
    // record does not read back: its empty texts shift the tokens).
    const float* a = reinterpret_cast<const float*>(&back.ProgrammeDefaut);
    const float* b = reinterpret_cast<const float*>(&builtIn.ProgrammeDefaut);
    for (int i = 0; i < kParameterAreaFloats; ++i)
        EXPECT_EQ(a[i], b[i]) << "float " << i;
}

TEST_F(UserDefaults, SingleLineChangesOneValue)
{
    writeFile(folder + "InitSettings", "!DETUNE#1#2.500000e-01#\n");
    EXPECT_EQ(UserDefaultFile::LectureFichierDefaut(folder, defaults, context), 1);
    EXPECT_EQ(detune(defaults), 0.25f);
    detune(defaults) = detune(builtIn);
    EXPECT_TRUE(isBuiltIn(defaults));
}

TEST_F(UserDefaults, UnusableFoldersAreRefused)
{
    const std::string longFolder = "/" + std::string(210, 'd') + "/";
    defaults.InitValeurDefaut();
    detune(defaults) = 0.9f;
    EXPECT_EQ(UserDefaultFile::LectureFichierDefaut(longFolder, defaults, context), 0);
    EXPECT_EQ(detune(defaults), 0.9f) << "a path that is too long leaves the table alone";
    EXPECT_FALSE(UserDefaultFile::EcritureFichierDefaut(longFolder, defaults.ProgrammeDefaut));
    EXPECT_FALSE(UserDefaultFile::EcritureFichierDefaut(folder + "missing/", defaults.ProgrammeDefaut));

    std::filesystem::create_directory(folder + "InitSettings");
    EXPECT_EQ(UserDefaultFile::LectureFichierDefaut(folder, defaults, context), 0);
    EXPECT_TRUE(isBuiltIn(defaults));
}

} // namespace
} // namespace velto::test
