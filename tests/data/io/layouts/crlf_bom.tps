lm=4
0 0
4 0
4 3
0 3.5
IMAGE=skull1.jpg
id=sp A
SCALE=0.0125
lm=4
1.5 -2.25
5 0.125
4.75 3
-0.5 3
IMAGE=skull2.jpg
id=sp B
SCALE=0.0125
lm=4
10 10
14 10.5
13.25 13
9.5 12.75
IMAGE=skull3.jpg
id=sp C
SCALE=0.0125
