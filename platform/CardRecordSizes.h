#pragma once
// Sizes of the records a caller of the card library passes (platform/CardLib.h), and of the
// name text the card's listings (platform/CCardListing.h) hold a recording's name to.
constexpr int kCardIdentitySize = 85;
constexpr int kCardHeaderSize = 212;
constexpr int kCardNameSize = 40;
constexpr int kCardInfoSize = 256;
constexpr int kCardSettingsMax = 2048;
