minigame = { type = "MinigameGears", finale = { particlelength = 30 }, skipbar = { barwidth = 10 },
  pieceinfo = {}, slotinfo = {}, pieces = {}, slots = {}, playfield = {},
  slotallows = {}, pieceallows = {}, layers = { leftbar = {}, rightbar = {} }, skipdelaytime = 1e12 }
