; BASIC region 4: empty until BASIC is built in.
