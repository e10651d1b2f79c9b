arj l [1] > [2]
