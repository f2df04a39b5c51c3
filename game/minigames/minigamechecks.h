// The load check's rules for minigame descriptions: what makes a described
// puzzle unsolvable (a slot whose pieces do not exist, a tile listed twice,
// a letter no vial pours, more bulbs to light than the circuit has).
#pragma once

// Adds the rules to the load check. Start-up calls it once.
void nbRegisterMinigameChecks();
