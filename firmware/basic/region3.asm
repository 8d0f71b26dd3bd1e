; BASIC region 3: empty until BASIC is built in.
