#pragma once
// How gtest prints the engine's named states in a failed comparison: by name
// ("PlayerStatus::Standing"), not as the bytes of the value. Every test file that compares
// them includes this (through its fixture) so that one binary prints them one way.
#include <ostream>

#include "media/CKWOMediaPlayer.h"

inline void PrintTo(PlayerStatus status, std::ostream* os)
{
    switch (status) {
    case PlayerStatus::Playing:
        *os << "PlayerStatus::Playing";
        return;
    case PlayerStatus::Standing:
        *os << "PlayerStatus::Standing";
        return;
    case PlayerStatus::Stopped:
        *os << "PlayerStatus::Stopped";
        return;
    }
    *os << "PlayerStatus(" << static_cast<int>(status) << ")";
}
