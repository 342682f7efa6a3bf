Привет, @origfromname1@!

Твоё сообщение получено и прочитано.

Кому:  @origtoname@
Тема:  "@origsubj@"
Дата:  @origdate@ @origtime@
@noorigin
@notagline
