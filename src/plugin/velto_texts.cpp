// CVelto — parameter names, units, display texts and the program description, and what they read of the
// plug-in.
#include "plugin/velto.h"

#include "controls/parameter_indices.h"
#include "params/param_keys.h"
#include "params/text_field.h"
#include "plugin/param_catalogue.h"
#include "plugin/param_display.h"

namespace velto
{

// Copies the plug-in state the value conversions depend on into one structure, so a conversion
// sees a fixed snapshot rather than fields that may change while it runs.
ConversionState CVelto::conversionState() const
{
    ConversionState state;
    state.RapportDemiTon = RapportDemiTon;
    state.FreqEnBpm = Contexte.FreqAsBpm;
    state.EtatClicDroit = EtatClicDroit;
    state.EtatAltCommande = EtatAltCommande;
    return state;
}

const char* CVelto::ParamName(int32_t index, int32_t second)
{
    const std::lock_guard<platform::ClaimableMutex> lock(storeLock_); // the texts read stored values
    (void)second;
    // The second argument is ignored. The name is written into the shared TexteParametre buffer,
    // so the returned text stays valid only until the next text call overwrites it.
    velto::ParamName(index, *this, TexteParametre);
    return TexteParametre;
}

const char* CVelto::ParamToUnit(int32_t index)
{
    const std::lock_guard<platform::ClaimableMutex> lock(storeLock_); // the texts read stored values
    // Frequency units depend on whether frequencies are shown as tempo.
    velto::ParamToUnit(index, *this, Contexte.FreqAsBpm, TexteParametre);
    return TexteParametre;
}

const char* CVelto::ParamToValue(int32_t index)
{
    // Shows the value currently stored for the parameter, through the same path the editor uses
    // for arbitrary values.
    return ConvertParamToValue(index, getParameter(index));
}

const char* CVelto::ConvertParamToValue(int32_t index, float value)
{
    // For description lines the owed program description is built first, before the lock is taken,
    // so the line text read afterwards is current.
    if (kDescriptionLines.contains(index))
        describeOwedProgram();
    const std::lock_guard<platform::ClaimableMutex> lock(storeLock_); // the texts read stored values
    velto::ConvertParamToValue(index, value, *this, conversionState(), TexteParametre);
    return TexteParametre;
}

// A null buffer is ignored; otherwise the catalogue's host name is copied and cut to the scratch
// length.
void CVelto::getParameterName(int32_t index, char* text)
{
    // The effect base hands a scratch buffer and cuts the name to the host's limit.
    if (text)
        copyTextField(text, vst2::kTextScratchLength, catalogueHostName(index));
}

void CVelto::CreationCommentaireLigne(const ParamProgramme_2_0* program)
{
    const std::lock_guard<platform::ClaimableMutex> lock(storeLock_); // the texts read stored values
    // The description reflects the layer being shown and the current keyboard block.
    Commentaire.CreationCommentaireLigne(program, LayerCourant, IndexClavier, *this, conversionState(),
                                         TexteParametre);
}

// ---------------------------------------------------------------------------------------------------------
// What the texts read

float CVelto::storedValue(int32_t index)
{
    // The host-visible value of the parameter, used when a parameter has no per-layer storage.
    return getParameter(index);
}

float CVelto::firstLayerValue(int32_t index)
{
    const ParamKey* key = paramKeyOfIndex(index);
    // Indices with no key or not stored per layer fall back to the stored value; per-layer ones
    // always read layer 0 of the current program, whichever layer is being edited.
    if (!key || key->storage != KeyStorage::Layer)
        return storedValue(index);
    return currentProgram(*ZoneChunk).layers[0].Valeurs[key->position];
}

const char* CVelto::chordSequence()
{
    // An invalid keyboard index gives an empty text instead of reading outside the keyboard
    // blocks.
    if (!isValidKeyboardBlock(IndexClavier))
        return "";
    return currentProgram(*ZoneChunk).keyboard[IndexClavier].chordSequence();
}

const char* CVelto::voicesOrder()
{
    if (!isValidKeyboardBlock(IndexClavier))
        return "";
    return currentProgram(*ZoneChunk).keyboard[IndexClavier].voicesOrder();
}

bool CVelto::programModified()
{
    // Any nonzero modified flag counts as modified.
    return currentProgram(*ZoneChunk).modified != 0;
}

float CVelto::modulationFullScale(int32_t destinationEntry)
{
    return modulationMenuFullScale(destinationEntry);
}

const char* CVelto::descriptionLine(int32_t line)
{
    return Commentaire.line(line);
}

void CVelto::libraryGroupName(char* text, int32_t level)
{
    // These library accessors forward to the program preset manager, which writes into the
    // caller's buffer or returns its own text.
    libraries_->GestionPresetProgramme.RetourneNomGroupeCourant(text, level);
}

void CVelto::libraryPresetName(char* text, std::size_t size)
{
    libraries_->GestionPresetProgramme.RetourneNomPresetCourant(text, size);
}

void CVelto::libraryFieldName(char* text, int32_t field)
{
    libraries_->GestionPresetProgramme.RetourneNomCourant(text, field);
}

const char* CVelto::libraryCurrentText(int32_t field)
{
    return libraries_->GestionPresetProgramme.RetourneNomChampCourant(field);
}

void CVelto::libraryModificationDate(char* text)
{
    libraries_->GestionPresetProgramme.RetourneDateModificationCourant(text);
}

void CVelto::libraryCreationDate(char* text)
{
    libraries_->GestionPresetProgramme.RetourneDateCreationCourant(text);
}

void CVelto::libraryFileIdentifier(char* text)
{
    libraries_->GestionPresetProgramme.RetourneNomFichierCourant(text);
}

} // namespace velto
