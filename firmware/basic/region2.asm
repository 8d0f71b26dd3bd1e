; BASIC region 2: empty until BASIC is built in.
