// FakeTextSource — a ParamTextSource over a table of stored values and fixed library texts, for the tests of
// names, units, display texts and the program description.
#pragma once

#include "plugin/param_display.h"
#include "plugin/param_text_source.h"

#include <cstring>
#include <map>
#include <string>

namespace velto::test
{

class FakeTextSource : public ParamTextSource
{
public:
    std::map<int32_t, float> stored;     // what the store answers; 0 for anything else
    std::map<int32_t, float> firstLayer; // per-layer values of layer 0; 0 for anything else
    std::string chord;
    std::string voices;
    bool modified = false;
    std::string lines[6] = {"-", "-", "-", "-", "-", "-"};
    std::map<int32_t, std::string> fields; // information fields of the current preset
    std::map<int32_t, std::string> currentTexts;
    std::string presetName = "Warm Pad";
    int32_t lastGroupLevel = 0;

    float storedValue(int32_t index) override { return valueIn(stored, index); }
    float firstLayerValue(int32_t index) override { return valueIn(firstLayer, index); }
    const char* chordSequence() override { return chord.c_str(); }
    const char* voicesOrder() override { return voices.c_str(); }
    bool programModified() override { return modified; }
    float modulationFullScale(int32_t entry) override { return modulationMenuFullScale(entry); }
    const char* descriptionLine(int32_t line) override { return lines[line - 1].c_str(); }
    void libraryGroupName(char* text, int32_t level) override
    {
        lastGroupLevel = level;
        std::strcpy(text, level == 7 ? "Pads" : "Dorn");
    }
    void libraryPresetName(char* text, std::size_t size) override
    {
        std::strncpy(text, presetName.c_str(), size - 1);
        text[size - 1] = '\0';
    }
    void libraryFieldName(char* text, int32_t field) override
    {
        std::strncpy(text, fields.count(field) ? fields[field].c_str() : "-", 63);
        text[63] = '\0';
    }
    const char* libraryCurrentText(int32_t field) override
    {
        return currentTexts.count(field) ? currentTexts[field].c_str() : nullptr;
    }
    void libraryModificationDate(char* text) override { std::strcpy(text, "2024/05/01"); }
    void libraryCreationDate(char* text) override { std::strcpy(text, "2023/01/02"); }
    void libraryFileIdentifier(char* text) override { std::strcpy(text, "p0012:3"); }

private:
    static float valueIn(const std::map<int32_t, float>& values, int32_t index)
    {
        const auto it = values.find(index);
        return it == values.end() ? 0.0f : it->second;
    }
};

} // namespace velto::test
