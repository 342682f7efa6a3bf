Привет, @origfromname1@!

Отвечаю на письмо из области @origarea@ (@origareadescr@).

@origdate@ в @origtime@ @origfromname@ писал(а) к @origtoname@ о "@origsubj@":

@qbody@

