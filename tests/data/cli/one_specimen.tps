LM=3
1 2
3 4
5 7
ID=only
