// Type records and class-factory entries of the content library. Loading
// the library registers its classes with the engine by name; they are all
// defined here, in one file, so that they register in this fixed order
// (static initialisers of one file run top to bottom). The two sound-handle
// statics are defined in the same pass, each before its class.
#include "content/Consumables.h"
#include "content/ContentMutators.h"
#include "content/Enemy.h"
#include "content/MvRogueLevelInfo.h"
#include "content/MvRogueMap.h"
#include "content/Staircase.h"

MV_IMPLEMENT_SPAWNABLE(MvRogueMap, MvKRNMap)
MV_IMPLEMENT_SPAWNABLE(MvRogueLevelInfo, MvKRNLevelInfo)
MV_IMPLEMENT_SPAWNABLE(Enemy, MvKRNActor)
MV_IMPLEMENT_SPAWNABLE(MUTFlying, MvKRNMutator)
MV_IMPLEMENT_SPAWNABLE(MUTHeal, MvKRNMutator)
MV_IMPLEMENT_SPAWNABLE(Food, MvKRNItem)
MV_IMPLEMENT_SPAWNABLE(Fuel, MvKRNItem)
MV_IMPLEMENT_SPAWNABLE(Staircase, MvKRNWidget)
MvAudioID Chest::miOpenSFX;
MV_IMPLEMENT_SPAWNABLE(Chest, MvKRNWidget)
MvAudioID MUTPoison::ApplySFX;
MV_IMPLEMENT_SPAWNABLE(MUTPoison, MvKRNMutator)
MV_IMPLEMENT_SPAWNABLE(MUTProne, MvKRNMutator)
MV_IMPLEMENT_SPAWNABLE(MUTRemove, MvKRNMutator)
MV_IMPLEMENT_SPAWNABLE(MUTSpeed, MvKRNMutator)
