// Hunspell behind the spelling checker.

#include "textedit/SpellChecker.h"

#include <hunspell.hxx>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "textedit/SpellWords.h"

TSpellChecker::TSpellChecker() = default;
TSpellChecker::~TSpellChecker() = default;

std::vector<std::string> TSpellChecker::Load(const std::vector<std::string>& languages,
                                             const std::vector<std::string>& dirs)
{
    std::vector<std::string> missing;
    for (const std::string& lang : languages) {
        bool found = false;
        for (const std::string& dir : dirs) {
            const std::string aff = dir + "/" + lang + ".aff";
            const std::string dic = dir + "/" + lang + ".dic";
            std::error_code ec;
            if (!std::filesystem::is_regular_file(aff, ec) || !std::filesystem::is_regular_file(dic, ec))
                continue;
            m_dictionaries.push_back(std::make_unique<Hunspell>(aff.c_str(), dic.c_str()));
            found = true;
            break;
        }
        if (!found)
            missing.push_back(lang);
    }
    m_known.clear();
    return missing;
}

void TSpellChecker::LoadUserDictionary(const std::string& path)
{
    m_userPath = path;
    std::ifstream in(path, std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
        while (!line.empty() && (line.back() == '\r' || line.back() == ' '))
            line.pop_back();
        if (line.empty())
            continue;
        for (auto& d : m_dictionaries)
            d->add(line);
        m_known[line] = true;
    }
}

bool TSpellChecker::AddToUserDictionary(const std::string& word)
{
    for (auto& d : m_dictionaries)
        d->add(word);
    m_known[word] = true;
    if (m_userPath.empty())
        return false;
    std::ofstream out(m_userPath, std::ios::binary | std::ios::app);
    out << word << '\n';
    out.flush();
    return bool(out);
}

bool TSpellChecker::IsCorrect(const std::string& word)
{
    if (m_dictionaries.empty())
        return true;
    const auto it = m_known.find(word);
    if (it != m_known.end())
        return it->second;
    bool right = false;
    for (auto& d : m_dictionaries)
        if (d->spell(word)) {
            right = true;
            break;
        }
    // The cache is bounded: a long session of typing must not grow it without end.
    if (m_known.size() > 200000)
        m_known.clear();
    m_known.emplace(word, right);
    return right;
}

std::vector<std::string> TSpellChecker::Suggest(const std::string& word, size_t most)
{
    std::vector<std::string> out;
    for (auto& d : m_dictionaries)
        for (std::string& s : d->suggest(word))
            if (out.size() < most && std::find(out.begin(), out.end(), s) == out.end())
                out.push_back(std::move(s));
    return out;
}

std::vector<std::string> SplitLanguages(const std::string& text)
{
    std::vector<std::string> out;
    std::string cur;
    for (char c : text + ",") {
        if (c == ',' || c == ';' || c == ' ' || c == '\t') {
            if (!cur.empty() && std::find(out.begin(), out.end(), cur) == out.end())
                out.push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    return out;
}

std::vector<TSpellWord> MisspeltWords(TSpellChecker& checker, const std::string& utf8)
{
    std::vector<TSpellWord> out;
    if (!checker.Loaded())
        return out;
    for (TSpellWord& w : FindSpellWords(utf8))
        if (!checker.IsCorrect(w.text))
            out.push_back(std::move(w));
    return out;
}
