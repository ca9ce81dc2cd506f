#include "game/frontend/MvKRNGameState.h"

MV_IMPLEMENT_SPAWNABLE(MvKRNGameState, MvBaseState)

MvKRNGameState::MvKRNGameState() {}

MvKRNGameState::~MvKRNGameState() { MvBaseState::Destroy(); }

void MvKRNGameState::Serialize(MvBin& bin) { MvBaseState::Serialize(bin); }

void MvKRNGameState::DrawHUD(MvRenderBase* const) {}

bool MvKRNGameState::LeftClick() { return false; }

bool MvKRNGameState::RightClick() { return false; }
