// Messages of a mixed international echo: one each in KOI8-R, CP1251, CP866, Latin-1 and UTF-8,
// each with its CHRS kludge, and one without a kludge (CP866, the stored code page), for the tests
// that show, list and print them. The texts are given in UTF-8 and stored in their own set.
#pragma once

#include <string>
#include <vector>

#include "charset/Charsets.h"
#include "charset/CodePages.h"
#include "model/EchoArea.h"
#include "model/EchoMessage.h"
#include "msgbase/Control.h"

namespace testsupport {

struct TCharsetSample {
    const char* label;
    const char* chrs;  ///< the CHRS kludge's value; null: no kludge
    int set;           ///< the set the texts are stored in
    std::string from;  ///< UTF-8
    std::string subject;
    std::string body;  ///< lines ended by CR

    /// A text of the sample as stored: UTF-8 converted into the sample's set.
    std::string Stored(const std::string& utf8) const
    {
        return set == charset::kUtf8 ? utf8 : charset::FromUtf8(utf8, set);
    }
};

inline const std::vector<TCharsetSample>& MixedCharsetSamples()
{
    static const std::vector<TCharsetSample> samples = {
        {"koi8-r", "KOI8-R 2", charset::kKoi8R, "Иван Петров", "Привет из KOI8",
         "Съешь же ещё этих мягких французских булок.\r"},
        {"cp1251", "CP1251 2", charset::kCp1251, "Ольга Сидорова", "Тема в CP1251",
         "Широкая электрификация южных губерний.\r"},
        {"cp866", "CP866 2", charset::kCp866, "Сергей", "Досовская тема", "Эх, чужак, общий съём цен шляп.\r"},
        {"latin-1", "LATIN-1 2", 0, "José Müller", "Café crème", "Voilà: façade, naïve, Ærø.\r"},
        {"utf-8", "UTF-8 4", charset::kUtf8, "Вася Пупкин", "日本語とРусский",
         "Здравствуй, мир! 你好，世界。 Ελληνικά. Ёжик й\u0306\r"},
        {"no kludge", nullptr, charset::kCp866, "Без Кодировки", "Нет CHRS", "Текст в CP866 без клуджа.\r"},
    };
    return samples;
}

/// Appends the samples to `area` in order, as a tosser would (as they are: no kludge is added),
/// each to "All"; false when a write fails.
inline bool WriteCharsetSamples(TEchoArea& area)
{
    for (const TCharsetSample& sample : MixedCharsetSamples()) {
        TEchoMessage m;
        CopyField(m.header.fromName, sizeof m.header.fromName, sample.Stored(sample.from));
        CopyField(m.header.toName, sizeof m.header.toName, "All");
        CopyField(m.header.subject, sizeof m.header.subject, sample.Stored(sample.subject));
        m.header.origAddr = TFidoAddr{2, 5020, 77, 0};
        m.header.written = DosStampNow();
        m.header.arrived = m.header.written;
        m.kludges.emplace_back("MSGID", "2:5020/77 1234abcd");
        if (sample.chrs)
            m.kludges.emplace_back("CHRS", sample.chrs);
        m.body = sample.Stored(sample.body);
        m.tail = "SEEN-BY: 5020/1 77\r";
        if (!m.Save(&area, false, TKludgeDefaults{}))
            return false;
    }
    return true;
}

}  // namespace testsupport
