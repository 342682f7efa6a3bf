// Spelling with Hunspell dictionaries: one or more languages, a word being right when any of them
// knows it, and the user's own dictionary, a UTF-8 file of one word a line. Words are UTF-8.
#pragma once

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

class Hunspell;

class TSpellChecker {
public:
    TSpellChecker();
    ~TSpellChecker();
    TSpellChecker(const TSpellChecker&) = delete;
    TSpellChecker& operator=(const TSpellChecker&) = delete;

    /// Loads the dictionaries `languages` ("ru_RU", "en_US" ...), each the first <lang>.aff and
    /// <lang>.dic found in `dirs`. Returns the languages that were not found.
    std::vector<std::string> Load(const std::vector<std::string>& languages, const std::vector<std::string>& dirs);
    /// Takes the words of the user's dictionary at `path` (a missing file is an empty one) and
    /// keeps the path for AddToUserDictionary.
    void LoadUserDictionary(const std::string& path);
    /// Adds `word` for this run and appends it to the user's dictionary file. False when the file
    /// cannot be written (the word is still taken for this run).
    bool AddToUserDictionary(const std::string& word);

    /// Whether some dictionary is loaded; without one every word counts as right.
    bool Loaded() const { return !m_dictionaries.empty(); }
    bool IsCorrect(const std::string& word);
    /// Up to `most` suggestions for a misspelt word, from every dictionary in order.
    std::vector<std::string> Suggest(const std::string& word, size_t most = 8);

private:
    std::vector<std::unique_ptr<Hunspell>> m_dictionaries;
    std::unordered_map<std::string, bool> m_known;
    std::string m_userPath;
};

struct TSpellWord;
/// The words of `utf8` (one line) that `checker` does not know.
std::vector<TSpellWord> MisspeltWords(TSpellChecker& checker, const std::string& utf8);

/// The language list of a setting: names separated by commas, semicolons or blanks.
std::vector<std::string> SplitLanguages(const std::string& text);
