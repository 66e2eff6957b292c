// Where a test or a benchmark finds this checkout and what its build made. The build writes the values into a
// small source file of each executable's own (velto_build_paths in cmake/velto.cmake), so that no other
// object spells out a path of the checkout: a fresh clone then reuses from ccache what another clone
// compiled.
#pragma once

namespace velto::build
{
extern const char* const kSourceDir;           // the checkout
extern const char* const kBinaryDir;           // the build tree
extern const char* const kTestDataDir;         // the data folder beside the executable's test sources
extern const char* const kSkinManifest;        // resources/skins/pictures.tsv
extern const char* const kPluginTestData;      // tests/plugin/data
extern const char* const kKitFonts;            // the fonts the editor kit's tests copy into a bundle
extern const char* const kTestInstrument;      // a small VST 2 instrument of the tests' own
extern const char* const kBundleProbe;         // a module that reports the bundle folder it finds
extern const char* const kPluginModule;        // the built Velto.so
extern const char* const kBundleDir;           // the built bundle folder Velto/
extern const char* const kHostTool;            // the built velto-host
extern const char* const kFactoryExpectations; // what each factory program promises
extern const char* const kCensusPath;          // the instrument benchmark's voice census
} // namespace velto::build
