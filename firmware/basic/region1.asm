; BASIC region 1: empty until BASIC is built in.
