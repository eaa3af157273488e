/*
 * Zeroes both fields at either end of a block's life; they have no initialisers, so Construct must
 * run before anything reads them.
 */
#include "engine/actors/controller_block.h"

void ControllerBlock::Construct(ControllerBlock* block) {
    block->flags = 0;
    block->word = 0;
}

void ControllerBlock::Destroy(ControllerBlock* block) {
    block->flags = 0;
    block->word = 0;
}
