#pragma once
// Which card a folder is, for the settings the viewer keeps per card (the camera's clock offset).
//
// A card folder that is the root of its volume (a mounted memory card) is named by the volume's
// file system UUID, else its label, as the system's udev links give them (/dev/disk/by-uuid,
// /dev/disk/by-label): the name stays the card's when it is mounted elsewhere or in another
// reader, and changes only when the card is formatted. Any other folder (a copy of a card, a card
// without such links) is named by its canonical path. The camera's own settings store on the card
// is not used: it carries no serial number, and its text changes whenever the settings are saved.
//
// Identities are "uuid:VALUE", "label:VALUE" or "path:/CANONICAL/PATH"; "" when the folder
// cannot be resolved at all.
//
// Threads: no state; any thread. Costs a few stat calls on the card and the link folders.
#include <string>

struct CardIdentityTrees {
    std::string byUuid = "/dev/disk/by-uuid";
    std::string byLabel = "/dev/disk/by-label";
};

std::string CardIdentityOf(const std::string& cardDir, const CardIdentityTrees& trees = CardIdentityTrees());
