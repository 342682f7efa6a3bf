Привет, @toname1@!

