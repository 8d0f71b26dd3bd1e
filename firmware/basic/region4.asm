; BASIC region 4: free.
