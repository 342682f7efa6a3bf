// The texts of the demo point setup. Every person, system and address here is invented.

#include "demo/DemoContent.h"

#include <iterator>

namespace demo {

namespace {

// Netmail between the point, its boss and two other sysops.
const TDemoMessage kNetmail[] = {
    {"Sergey Volkov", "2:5099/42", "Dmitry Sokolov", "2:5099/42.7", "Добро пожаловать", 240, -1,
     "Aurora Mail 3.4", true,
     "Привет, Дмитрий!\n"
     "\n"
     "Поинт 2:5099/42.7 тебе выделен, пароль на сессию пришлю отдельно голосом.\n"
     "Эхи подписаны по списку: RU.LINUX.NOVICE, RU.BOOKS, SPB.CHAT. Остальное\n"
     "заказывай через AreaFix, справка по команде %HELP.\n"
     "\n"
     "Звонить лучше ночью, с 23 до 7, днём линия занята модемом работы.\n"
     "\n"
     "С уважением, Сергей.\n"
     "--- Aurora Mail 3.4\n"},
    {"Dmitry Sokolov", "2:5099/42.7", "Sergey Volkov", "2:5099/42", "Re: Добро пожаловать", 230, 0,
     "Lorvanta 0.1.0", true,
     "Привет, Сергей!\n"
     "\n"
     " SV> Звонить лучше ночью, с 23 до 7, днём линия занята модемом работы.\n"
     "\n"
     "Понял, поставил поллинг на 3:30. Первая сессия прошла, почта пришла.\n"
     "Спасибо!\n"
     "\n"
     "Дмитрий.\n"
     "--- Lorvanta 0.1.0\n"},
    {"Pavel Orlov", "2:5099/100", "Dmitry Sokolov", "2:5099/42.7", "Нодлист", 50, -1,
     "FleetRead/2 2.1", false,
     "Здравствуй, Дмитрий.\n"
     "\n"
     "У меня в нодлисте сменился телефон: теперь 7-812-555-0142, флаги те же.\n"
     "Сегменты разосланы, к пятнице должно попасть в общий нодлист.\n"
     "Если будешь звонить напрямую - имей в виду.\n"
     "\n"
     "Павел.\n"
     "--- FleetRead/2 2.1\n"},
    {"Olga Belova", "2:5099/17", "Dmitry Sokolov", "2:5099/42.7", "Книга", 8, -1,
     "Aurora Mail 3.4", false,
     "Привет!\n"
     "\n"
     "Ты в RU.BOOKS спрашивал про \"Понедельник начинается в субботу\" в старом\n"
     "издании. Нашла у себя, 1965 год, \"Детская литература\". Могу дать почитать\n"
     "при встрече в субботу.\n"
     "\n"
     "Ольга.\n"
     "--- Aurora Mail 3.4\n"},
};

const TDemoMessage kLinux[] = {
    {"Ivan Petrov", "2:5099/12", "All", nullptr, "Не монтируется флешка", 200, -1, "FleetRead/2 2.1", true,
     "Привет всем!\n"
     "\n"
     "Вставляю флешку, в dmesg видно устройство sdb, а в /media ничего не\n"
     "появляется. Руками mount /dev/sdb1 /mnt говорит \"wrong fs type\".\n"
     "На Windows флешка читается нормально. Что я делаю не так?\n"
     "\n"
     "--- FleetRead/2 2.1\n"
     " * Origin: Подвал на Васильевском (2:5099/12)\n"},
    {"Alexey Smirnov", "2:5099/30", "Ivan Petrov", nullptr, "Re: Не монтируется флешка", 190, 0,
     "Aurora Mail 3.4", true,
     "Привет, Ivan!\n"
     "\n"
     " IP> Руками mount /dev/sdb1 /mnt говорит \"wrong fs type\".\n"
     "\n"
     "Скорее всего там exFAT или NTFS. Посмотри, что скажет\n"
     "\n"
     "  blkid /dev/sdb1\n"
     "\n"
     "и поставь пакет exfatprogs или ntfs-3g, смотря что покажет.\n"
     "\n"
     "--- Aurora Mail 3.4\n"
     " * Origin: Из-за печки (2:5099/30)\n"},
    {"Ivan Petrov", "2:5099/12", "Alexey Smirnov", nullptr, "Re: Не монтируется флешка", 180, 1,
     "FleetRead/2 2.1", true,
     "Привет, Alexey!\n"
     "\n"
     " AS> Скорее всего там exFAT или NTFS. Посмотри, что скажет\n"
     " AS>   blkid /dev/sdb1\n"
     "\n"
     "TYPE=\"exfat\". Поставил exfatprogs - всё заработало. Спасибо!\n"
     "\n"
     "--- FleetRead/2 2.1\n"
     " * Origin: Подвал на Васильевском (2:5099/12)\n"},
    {"Dmitry Sokolov", "2:5099/42.7", "All", nullptr, "Старый ноутбук", 150, -1, "Lorvanta 0.1.0", true,
     "Привет, All!\n"
     "\n"
     "Достался ноутбук 2008 года: 2 Гб памяти, 32-битный процессор. Хочу\n"
     "поставить на него что-нибудь живое, для почты и чтения эхи. Что сейчас\n"
     "ещё поддерживает 32 бита?\n"
     "\n"
     "... Работает - не трогай. Не работает - тем более не трогай.\n"
     "--- Lorvanta 0.1.0\n"
     " * Origin: Поинт у окна (2:5099/42.7)\n"},
    {"Alexey Smirnov", "2:5099/30", "Dmitry Sokolov", nullptr, "Re: Старый ноутбук", 140, 3,
     "Aurora Mail 3.4", true,
     "Привет, Dmitry!\n"
     "\n"
     " DS> Что сейчас ещё поддерживает 32 бита?\n"
     "\n"
     "Debian ещё собирает i386, хотя и с оговорками. Ставь с минимального\n"
     "образа, без тяжёлого рабочего стола. Для почты и эхи хватит за глаза.\n"
     "\n"
     "--- Aurora Mail 3.4\n"
     " * Origin: Из-за печки (2:5099/30)\n"},
    {"Nikolay Frolov", "2:5099/55", "Dmitry Sokolov", nullptr, "Re: Старый ноутбук", 130, 3,
     "FleetRead/2 2.1", true,
     "Приветствую, Dmitry!\n"
     "\n"
     " DS> Достался ноутбук 2008 года: 2 Гб памяти, 32-битный процессор.\n"
     "\n"
     "Главное - поменяй винчестер на SSD, даже самый дешёвый. Разница будет\n"
     "больше, чем от выбора дистрибутива.\n"
     "\n"
     "--- FleetRead/2 2.1\n"
     " * Origin: Там, где чинят модемы (2:5099/55)\n"},
    {"Dmitry Sokolov", "2:5099/42.7", "Nikolay Frolov", nullptr, "Re: Старый ноутбук", 120, 5,
     "Lorvanta 0.1.0", true,
     "Привет, Nikolay!\n"
     "\n"
     " NF> Главное - поменяй винчестер на SSD, даже самый дешёвый.\n"
     "\n"
     "Поменял. Загрузка стала за 20 секунд вместо двух минут. Беру свои слова\n"
     "про \"живое\" назад: он вполне живой.\n"
     "\n"
     "--- Lorvanta 0.1.0\n"
     " * Origin: Поинт у окна (2:5099/42.7)\n"},
    {"Olga Belova", "2:5099/17", "All", nullptr, "Кодировка в консоли", 60, -1, "Aurora Mail 3.4", false,
     "Всем привет!\n"
     "\n"
     "После обновления в консоли вместо русских букв в старых файлах\n"
     "вопросики. Файлы из досовских времён, в 866-й. Как их быстро\n"
     "перевести в UTF-8, чтобы не по одному?\n"
     "\n"
     "--- Aurora Mail 3.4\n"
     " * Origin: Книжная полка (2:5099/17)\n"},
    {"Ivan Petrov", "2:5099/12", "Olga Belova", nullptr, "Re: Кодировка в консоли", 50, 7, "FleetRead/2 2.1",
     false,
     "Привет, Olga!\n"
     "\n"
     " OB> Как их быстро перевести в UTF-8, чтобы не по одному?\n"
     "\n"
     "  for f in *.txt; do iconv -f cp866 -t utf-8 \"$f\" > \"utf8/$f\"; done\n"
     "\n"
     "Только каталог utf8 создай заранее.\n"
     "\n"
     "--- FleetRead/2 2.1\n"
     " * Origin: Подвал на Васильевском (2:5099/12)\n"},
    {"Alexey Smirnov", "2:5099/30", "Ivan Petrov", nullptr, "Re: Кодировка в консоли", 40, 8, "Aurora Mail 3.4",
     false,
     "Привет, Ivan!\n"
     "\n"
     " IP>   for f in *.txt; do iconv -f cp866 -t utf-8 \"$f\" > \"utf8/$f\"; done\n"
     "\n"
     "Ещё enca умеет угадывать кодировку, если файлы вперемешку: часть в\n"
     "866-й, часть в KOI8-R. У фидошников такое сплошь и рядом.\n"
     "\n"
     "--- Aurora Mail 3.4\n"
     " * Origin: Из-за печки (2:5099/30)\n"},
    {"Nikolay Frolov", "2:5099/55", "All", nullptr, "Правила эхи", 20, -1, "FleetRead/2 2.1", false,
     "Приветствую всех!\n"
     "\n"
     "Напоминаю правила конференции:\n"
     "\n"
     " 1. Вопросы по Linux любого уровня, новичкам здесь рады.\n"
     " 2. Цитируйте только то, на что отвечаете.\n"
     " 3. Без оверквотинга, флейма и рекламы.\n"
     " 4. Кодировка - CP866.\n"
     "\n"
     "Модератор.\n"
     "\n"
     "--- FleetRead/2 2.1\n"
     " * Origin: Там, где чинят модемы (2:5099/55)\n"},
};

const TDemoMessage kBooks[] = {
    {"Olga Belova", "2:5099/17", "All", nullptr, "Что читаете зимой?", 300, -1, "Aurora Mail 3.4", true,
     "Привет всем!\n"
     "\n"
     "Зима длинная, хочется что-нибудь толстое и неспешное. Что посоветуете?\n"
     "Я сейчас перечитываю \"Войну и мир\", дошла до Аустерлица.\n"
     "\n"
     "--- Aurora Mail 3.4\n"
     " * Origin: Книжная полка (2:5099/17)\n"},
    {"Pavel Orlov", "2:5099/100", "Olga Belova", nullptr, "Re: Что читаете зимой?", 290, 0, "FleetRead/2 2.1",
     true,
     "Привет, Olga!\n"
     "\n"
     " OB> Зима длинная, хочется что-нибудь толстое и неспешное.\n"
     "\n"
     "\"Тихий Дон\". Четыре тома, на всю зиму хватит, и ещё останется.\n"
     "\n"
     "--- FleetRead/2 2.1\n"
     " * Origin: Дача на Карельском (2:5099/100)\n"},
    {"Dmitry Sokolov", "2:5099/42.7", "Olga Belova", nullptr, "Re: Что читаете зимой?", 280, 0, "Lorvanta 0.1.0",
     true,
     "Привет, Olga!\n"
     "\n"
     " OB> Что посоветуете?\n"
     "\n"
     "Стругацких, \"Понедельник начинается в субботу\". Не толстое, зато\n"
     "зимнее: там же Новый год в НИИЧАВО. Ищу, кстати, старое издание.\n"
     "\n"
     "--- Lorvanta 0.1.0\n"
     " * Origin: Поинт у окна (2:5099/42.7)\n"},
    {"Alexey Smirnov", "2:5099/30", "Dmitry Sokolov", nullptr, "Re: Что читаете зимой?", 270, 2,
     "Aurora Mail 3.4", true,
     "Привет, Dmitry!\n"
     "\n"
     " DS> Стругацких, \"Понедельник начинается в субботу\".\n"
     "\n"
     "А потом сразу \"Сказку о Тройке\", чтобы не расставаться с героями.\n"
     "\n"
     "--- Aurora Mail 3.4\n"
     " * Origin: Из-за печки (2:5099/30)\n"},
    {"Ivan Petrov", "2:5099/12", "All", nullptr, "Бумага или экран", 100, -1, "FleetRead/2 2.1", true,
     "Привет, All!\n"
     "\n"
     "Купил электронную книгу и не могу привыкнуть. Вроде удобно, в метро\n"
     "легко, а читается хуже. Кто как?\n"
     "\n"
     "--- FleetRead/2 2.1\n"
     " * Origin: Подвал на Васильевском (2:5099/12)\n"},
    {"Olga Belova", "2:5099/17", "Ivan Petrov", nullptr, "Re: Бумага или экран", 90, 4, "Aurora Mail 3.4", false,
     "Привет, Ivan!\n"
     "\n"
     " IP> Вроде удобно, в метро легко, а читается хуже.\n"
     "\n"
     "Дело привычки. Через месяц перестанешь замечать. Но стихи я всё равно\n"
     "читаю только на бумаге.\n"
     "\n"
     "--- Aurora Mail 3.4\n"
     " * Origin: Книжная полка (2:5099/17)\n"},
    {"Nikolay Frolov", "2:5099/55", "Ivan Petrov", nullptr, "Re: Бумага или экран", 80, 4, "FleetRead/2 2.1",
     false,
     "Приветствую, Ivan!\n"
     "\n"
     "Шрифт покрупнее поставь и отключи выравнивание по ширине. Мне помогло.\n"
     "\n"
     "--- FleetRead/2 2.1\n"
     " * Origin: Там, где чинят модемы (2:5099/55)\n"},
};

const TDemoMessage kChat[] = {
    {"Sergey Volkov", "2:5099/42", "All", nullptr, "Встреча в субботу", 120, -1, "Aurora Mail 3.4", true,
     "Привет всем!\n"
     "\n"
     "В субботу в 18:00 собираемся в кафе у Техноложки, как обычно. Кто\n"
     "будет - отпишитесь, чтобы заказать столик на нужное число мест.\n"
     "\n"
     "--- Aurora Mail 3.4\n"
     " * Origin: Узел у Обводного (2:5099/42)\n"},
    {"Olga Belova", "2:5099/17", "Sergey Volkov", nullptr, "Re: Встреча в субботу", 110, 0, "Aurora Mail 3.4",
     true,
     "Привет, Sergey!\n"
     "\n"
     " SV> Кто будет - отпишитесь\n"
     "\n"
     "Буду. Принесу книгу для Дмитрия.\n"
     "\n"
     "--- Aurora Mail 3.4\n"
     " * Origin: Книжная полка (2:5099/17)\n"},
    {"Dmitry Sokolov", "2:5099/42.7", "Sergey Volkov", nullptr, "Re: Встреча в субботу", 100, 0,
     "Lorvanta 0.1.0", true,
     "Привет, Sergey!\n"
     "\n"
     "Тоже буду, плюс один.\n"
     "\n"
     "--- Lorvanta 0.1.0\n"
     " * Origin: Поинт у окна (2:5099/42.7)\n"},
    {"Pavel Orlov", "2:5099/100", "All", nullptr, "Продам модем", 70, -1, "FleetRead/2 2.1", false,
     "Привет, All!\n"
     "\n"
     "Продам внешний модем 33600, в коробке, с блоком питания и кабелем.\n"
     "Работает, снят с узла после перехода на IP. Недорого, в хорошие руки.\n"
     "\n"
     "--- FleetRead/2 2.1\n"
     " * Origin: Дача на Карельском (2:5099/100)\n"},
    {"Nikolay Frolov", "2:5099/55", "Pavel Orlov", nullptr, "Re: Продам модем", 65, 3, "FleetRead/2 2.1", false,
     "Приветствую, Pavel!\n"
     "\n"
     " PO> Продам внешний модем 33600, в коробке, с блоком питания и кабелем.\n"
     "\n"
     "Беру, для коллекции. Заберу в субботу на встрече, если принесёшь.\n"
     "\n"
     "--- FleetRead/2 2.1\n"
     " * Origin: Там, где чинят модемы (2:5099/55)\n"},
    {"Ivan Petrov", "2:5099/12", "All", nullptr, "Погода", 30, -1, "FleetRead/2 2.1", false,
     "Привет!\n"
     "\n"
     "Обещают минус двадцать к выходным. Одевайтесь теплее, кто пойдёт\n"
     "на встречу пешком от метро.\n"
     "\n"
     "--- FleetRead/2 2.1\n"
     " * Origin: Подвал на Васильевском (2:5099/12)\n"},
    {"Sergey Volkov", "2:5099/42", "Ivan Petrov", nullptr, "Re: Погода", 25, 5, "Aurora Mail 3.4", false,
     "Привет, Ivan!\n"
     "\n"
     " IP> Обещают минус двадцать к выходным.\n"
     "\n"
     "Зато связь по морозу лучше: линия не трещит. :)\n"
     "\n"
     "--- Aurora Mail 3.4\n"
     " * Origin: Узел у Обводного (2:5099/42)\n"},
    {"Olga Belova", "2:5099/17", "All", nullptr, "Столик заказан", 5, -1, "Aurora Mail 3.4", false,
     "Всем привет!\n"
     "\n"
     "Столик на восемь человек заказан на имя Сергея. До встречи!\n"
     "\n"
     "--- Aurora Mail 3.4\n"
     " * Origin: Книжная полка (2:5099/17)\n"},
};

// What the tosser could not place: the lines it puts before the text say why.
const TDemoMessage kBad[] = {
    {"Boris Kim", "2:5020/7777", "All", nullptr, "Куплю блок питания", 48, -1, "FleetRead/2 2.1", false,
     "AREA:SU.HARDW.SALE\n"
     "ERROR: Unknown area\n"
     "Привет, All!\n"
     "\n"
     "Куплю блок питания для старого системного блока, AT, 200 Вт.\n"
     "\n"
     "--- FleetRead/2 2.1\n"
     " * Origin: Где-то в Москве (2:5020/7777)\n"},
    {"Ivan Petrov", "2:5099/12", "All", nullptr, "Re: Кодировка в консоли", 45, -1, "FleetRead/2 2.1", false,
     "AREA:RU.LINUX.NOVICE\n"
     "ERROR: Dupe\n"
     "Привет, Olga!\n"
     "\n"
     "Это повтор письма, пришедшего второй раз через другой узел.\n"
     "\n"
     "--- FleetRead/2 2.1\n"
     " * Origin: Подвал на Васильевском (2:5099/12)\n"},
};

}  // namespace

const TDemoArea kDemoAreas[] = {
    {"NetArea", "NETMAIL", "mail/netmail", TDemoBase::MsgDir, nullptr, nullptr, kNetmail, std::size(kNetmail), 2, 1},
    {"EchoArea", "RU.LINUX.NOVICE", "mail/jam/ru.linux.novice", TDemoBase::Jam, "Linux для начинающих", "R",
     kLinux, std::size(kLinux), 7, 6},
    {"EchoArea", "RU.BOOKS", "mail/squish/ru.books", TDemoBase::Squish, "Книги и чтение", "R", kBooks,
     std::size(kBooks), 5, 4},
    {"EchoArea", "SPB.CHAT", "mail/jam/spb.chat", TDemoBase::Jam, "Петербургская болталка", "S", kChat,
     std::size(kChat), 3, 2},
    {"BadArea", "BAD_MSGS", "mail/squish/badmsgs", TDemoBase::Squish, nullptr, nullptr, kBad, std::size(kBad), 2, 0},
};

const size_t kDemoAreaCount = std::size(kDemoAreas);

}  // namespace demo
