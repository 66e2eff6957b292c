/*
 * Reads one key token and dispatches on it. Text keys, found through a table, take the next token
 * cleaned of control characters and cut to their field. Three numeric keys read a shorter token,
 * and the two block markers read nothing more. The return value reports a number mismatch, a
 * marker, or an end of file reached.
 */
#include "presets/info_key_reader.h"
#include "params/text_field.h"

#include "platform/system/number_text.h"
#include "presets/body_tokenizer.h"

#include <cstring>

namespace velto
{
namespace
{

char* fieldOf(InfoPreset& info, const char* key, std::size_t& size)
{
    struct Entry
    {
        const char* key;
        char* text;
        std::size_t size;
    };
    // Each entry pairs a key with its field buffer and that buffer's size; a key missing here
    // falls to the comparisons below.
    const Entry entries[] = {
        {"NOM_PRESET", info.NomPreset, sizeof info.NomPreset},
        {"NOM_BANQUE", info.NomBanque, sizeof info.NomBanque},
        {"NOM_AUTEUR", info.NomAuteur, sizeof info.NomAuteur},
        {"NOM_PROJET", info.NomProjet, sizeof info.NomProjet},
        {"NOM_GENRE", info.NomGenre, sizeof info.NomGenre},
        {"NOM_TYPE", info.NomType, sizeof info.NomType},
        {"NOM_FEELING", info.NomFeeling, sizeof info.NomFeeling},
        {"DATE_CREATION", info.DateCreation, sizeof info.DateCreation},
        {"DATE_MODIFICATION", info.DateModification, sizeof info.DateModification},
    };
    for (const Entry& entry : entries)
        if (std::strcmp(key, entry.key) == 0)
        {
            size = entry.size;
            return entry.text;
        }
    return nullptr;
}

} // namespace

int InfoKeyReader::LectureParametresInformation(FILE* file, InfoPreset* info)
{
    char key[kKeyBufferSize];
    char value[BodyTokenizer::kTokenLimit + 1];
    int result = 0;
    // ended follows whichever token was read last, the key or its value.
    int ended = BodyTokenizer::LectureChaine(file, key, sizeof key);

    std::size_t size = 0;
    if (char* field = fieldOf(*info, key, size))
    {
        // The buffer holds a full token of kTokenLimit bytes plus its terminator.
        ended = BodyTokenizer::LectureChaine(file, value, sizeof value);
        removeControlCharacters(value);
        copyTextField(field, size, value);
    }
    else if (std::strcmp(key, "NUMERO_PRESET") == 0)
    {
        // Number tokens use the smaller capacity, so a longer one is cut to 99 bytes.
        ended = BodyTokenizer::LectureChaine(file, value, BodyTokenizer::kNumberBufferSize);
        // A mismatch only marks the result; nothing of info is changed.
        if (platform::parseIntC(value) != info->NumeroPreset)
            result = 1;
    }
    else if (std::strcmp(key, "USINE") == 0)
    {
        ended = BodyTokenizer::LectureChaine(file, value, BodyTokenizer::kNumberBufferSize);
        info->Usine = platform::parseIntC(value);
    }
    else if (std::strcmp(key, "IDENTIFICATEUR") == 0)
    {
        ended = BodyTokenizer::LectureChaine(file, value, BodyTokenizer::kNumberBufferSize);
        info->Identificateur = platform::parseIntC(value);
    }
    else if (std::strcmp(key, "FIN_INFORMATION_PRESET") == 0)
    {
        // Markers read no value token.
        result = 3;
    }
    else if (std::strcmp(key, "DEBUT_INFORMATION_PRESET") == 0)
    {
        result = 2;
    }
    // Reaching the end of the file outweighs every result code, so a final FIN_INFORMATION_PRESET
    // returns -1, not 3; for an unknown key no value token is consumed.
    return ended != 0 ? -1 : result;
}

} // namespace velto
