-- A module that returns nothing.
nothingLoaded = true
