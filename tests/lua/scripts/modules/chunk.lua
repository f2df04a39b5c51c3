return "dofile result", 2
