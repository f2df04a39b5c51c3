-- The tears of a journal page (minigames/journal/pageNN.png, 200 x 258,
-- top-left at 480, 160 on the screen), every location's page torn alike:
-- six pieces, frame k of minigames/journal/tornNN being column k % 2, row
-- k / 2 of the page. A
-- piece is placed by its frame's middle, so slot k lies at the middle of
-- its 100 x 86 cell. The journal scatters the pieces itself; the top-left
-- piece lies in its slot from the start.

pieces = { { index = 0 }, { index = 1 }, { index = 2 }, { index = 3 }, { index = 4 }, { index = 5 } }

slots = {
  slot00 = { x = 530, y = 203, index = { 0 }, startindex = 0 },
  slot01 = { x = 630, y = 203, index = { 1 } },
  slot02 = { x = 530, y = 289, index = { 2 } },
  slot03 = { x = 630, y = 289, index = { 3 } },
  slot04 = { x = 530, y = 375, index = { 4 } },
  slot05 = { x = 630, y = 375, index = { 5 } },
}
