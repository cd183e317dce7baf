/*
 * Supplies storage and accessors for one sentence kind and leaves field parsing to the derived
 * class. The derived read() writes through data() into m_data, and users get the record back
 * through data(), -> or the conversion. Line details such as talker, status and receive time sit
 * beside the record and are set separately.
 */
#pragma once

#include "nmea/INmeaSentence.h"
#include "nmea/NmeaFields.h"

#include <utility>

namespace Zelvorin::Common {

// Carries everything a sentence class shares around one record; a sentence class adds its
// identifier and its read().
template <typename Record, typename Derived>
class NmeaSentence : public INmeaSentence
{
public:
    explicit NmeaSentence(QString mnemonic)
        : m_mnemonic(std::move(mnemonic))
    {
    }
    ~NmeaSentence() override = default;

    // Makes a blank Derived, not a copy: it holds what its constructor sets, without this object's
    // record, talker or status. The caller owns it.
    INmeaSentence* clone() const override { return new Derived(); }
    qint64 receiveTime() const override { return m_receiveTime; }
    void setReceiveTime(qint64 time) override { m_receiveTime = time; }
    QString mnemonic() override { return m_mnemonic; }
    QString sentence() override { return m_sentence; }
    void setSentence(QString sentence) override { m_sentence = std::move(sentence); }
    QString id() override { return m_id; }
    void setId(QString id) override { m_id = std::move(id); }
    QString talker() override { return m_talker; }
    void setTalker(QString talker) override
    {
        // Looked up before the move below, which may leave talker empty.
        m_talkerId = nmeaGetTalkerId(talker);
        m_talker = std::move(talker);
    }
    NmeaTalkerId talkerId() override { return m_talkerId; }
    NmeaStatus status() override { return m_status; }
    void setStatus(NmeaStatus status) override { m_status = status; }

    virtual const Record* data() const { return &m_data; }
    Record* data() { return &m_data; }
    Record* operator->() { return &m_data; }
    operator Record() const { return m_data; }

    // Assignment moves the record only; the line bookkeeping stays this object's.
    NmeaSentence& operator=(const Record& data)
    {
        m_data = data;
        return *this;
    }
    // Written out because the implicit version would also copy the mnemonic, talker and status.
    NmeaSentence& operator=(const NmeaSentence& other)
    {
        m_data = other.m_data;
        return *this;
    }

private:
    qint64 m_receiveTime = 0;
    QString m_mnemonic;
    QString m_sentence;
    NmeaStatus m_status = NmeaStatus::Valid;
    QString m_id;
    QString m_talker;
    NmeaTalkerId m_talkerId = NmeaTalkerId::Unknown;
    // The braces zero the record, so its numbers are 0 before the first read().
    Record m_data{};
};

} // namespace Zelvorin::Common
