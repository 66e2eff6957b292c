// The control factory's builders of the controls the editor never builds: each takes record n of its kind
// from the factory, makes the control with the factory's proxy, adds it to its container (the factory's
// frame when none is given) and registers its receiver under its tag. Null, and nothing built, when the
// factory has no record n of the kind. [control]
#pragma once

#include <cstdint>

namespace velto
{

class CAffichageCourbe;
class CAffichageDisplay;
class CAffichageNivComp;
class CAffichageStepSeq;
class CAnimationHorizontale;
class CBoutonText;
class CElementClavier;
class CInterfaceComposantGraphique;
class CLed;
class CMatriceSwitch;
class CMatriceSwitchNouvelle;
class CViewContainer;
class CVuMetre;
class CVuMetreAiguille;
class CVuMetreMulti;
class IControlListener;

CLed* InitLed(CInterfaceComposantGraphique& factory, int64_t x, int64_t y, int64_t tag, int64_t n,
              IControlListener* listener, CViewContainer* container);
/// dx, dy: where container lies in the window.
CBoutonText* InitBoutonText(CInterfaceComposantGraphique& factory, int64_t x, int64_t y, int64_t tag,
                            int64_t n, int32_t dx, int32_t dy, IControlListener* listener,
                            CViewContainer* container);
CAnimationHorizontale* InitAnimation(CInterfaceComposantGraphique& factory, int64_t x, int64_t y, int64_t tag,
                                     int64_t n, CViewContainer* container);
CVuMetre* InitVuMetre(CInterfaceComposantGraphique& factory, int64_t x, int64_t y, int64_t tag, int64_t n,
                      IControlListener* listener, CViewContainer* container);
CVuMetreMulti* InitVuMetreMulti(CInterfaceComposantGraphique& factory, int64_t x, int64_t y, int64_t tag,
                                int64_t n, IControlListener* listener, CViewContainer* container);
CVuMetreAiguille* InitVuMetreAiguille(CInterfaceComposantGraphique& factory, int64_t x, int64_t y,
                                      int64_t tag, int64_t n, IControlListener* listener,
                                      CViewContainer* container);
CAffichageNivComp* InitAffichageNivComp(CInterfaceComposantGraphique& factory, int64_t x, int64_t y,
                                        int64_t tag, int64_t n, IControlListener* listener,
                                        CViewContainer* container);
CMatriceSwitch* InitMatriceSwitch(CInterfaceComposantGraphique& factory, int64_t x, int64_t y, int64_t tag,
                                  int64_t n, IControlListener* listener, CViewContainer* container);
CMatriceSwitchNouvelle* InitMatriceSwitchNouvelle(CInterfaceComposantGraphique& factory, int64_t x, int64_t y,
                                                  int64_t tag, int64_t n, IControlListener* listener,
                                                  CViewContainer* container);
CAffichageStepSeq* InitAffichageStepSeq(CInterfaceComposantGraphique& factory, int64_t x, int64_t y,
                                        int64_t tag, int64_t n, IControlListener* listener,
                                        CViewContainer* container);
CElementClavier* InitClavier(CInterfaceComposantGraphique& factory, int64_t x, int64_t y, int64_t tag,
                             int64_t n, IControlListener* listener, CViewContainer* container);
CAffichageDisplay* InitDisplay(CInterfaceComposantGraphique& factory, int64_t x, int64_t y, int64_t tag,
                               int64_t n, int32_t dx, int32_t dy, IControlListener* listener,
                               CViewContainer* container);
CAffichageCourbe* InitAffichageCourbe(CInterfaceComposantGraphique& factory, int64_t x, int64_t y,
                                      int64_t tag, int64_t n, IControlListener* listener,
                                      CViewContainer* container);

} // namespace velto
