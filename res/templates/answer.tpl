Привет, @origfromname1@!

@origdate@ в @origtime@ @origfromname@ писал(а) к @origtoname@ о "@origsubj@":

@qbody@

