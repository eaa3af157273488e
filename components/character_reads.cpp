#include "components/character_reads.h"

#include "character/class/character.h"

PathObject* PathOf(Character* character) {
    return &character->path;
}
