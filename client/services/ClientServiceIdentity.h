/*
 * Constant pairs of id and name for the client services, held in one place so that a service and
 * the code that looks it up share one key. A service class exposes its pair and hands it to the
 * ClientService constructor, as DehydratorClientService does through its Identity reference.
 */
#pragma once

namespace Zelvorin {

// The key under which a client service is registered with the ServiceManager, and its name.
struct ClientServiceIdentity
{
    // Both members point at string literals, so a copy owns nothing and stays valid for the whole
    // run. Compare ids by their text: each source file that includes this has its own constants,
    // and equal pointers are not promised.
    const char* id;
    const char* name;
};

namespace ClientServiceIds {

// The ids below all differ, and a new entry has to keep that.
constexpr ClientServiceIdentity Auth{"{D8182B69-A52E-4A44-A231-63C116474309}", "Authentication Client Service"};
constexpr ClientServiceIdentity Dehydrator{"{7A6CA2D8-925C-438F-9B12-DF9E8BDFC013}", "Dehydrator Client Service"};
constexpr ClientServiceIdentity Designate{"{0B774E8D-2995-49C4-9A6A-DE810A29637F}", "Designate Client Service"};
constexpr ClientServiceIdentity Feed{"{0F2B47BF-EE09-4101-A812-B7A546920F8D}", "Feed Client Service"};
constexpr ClientServiceIdentity Location{"{8F46FD5D-14FF-4653-9A82-99E7EAEB2D6E}", "Location Client Service"};
constexpr ClientServiceIdentity Log{"{5F13466D-F6B1-43F9-9579-32FF5DF82AA0}", "Log Client Service"};
constexpr ClientServiceIdentity Motion{"{234DA63F-BEB1-458B-BBEF-E0F53662CE39}", "Motion Client Service"};
constexpr ClientServiceIdentity Receiver{"{D77A09E7-369B-4387-8495-32EC90948851}", "Receiver Client Service"};
constexpr ClientServiceIdentity Scope{"{DA493E59-063C-432D-8137-0B95B1E6CAA2}", "Scope Client Service"};
constexpr ClientServiceIdentity ScopeRecorder{"{5D95C0B3-DD8C-4279-97B4-E131B313BB97}",
                                              "Scope Recorder Client Service"};
constexpr ClientServiceIdentity Search{"{B8842FCB-4D6D-4FF3-9782-D5DE466DF849}", "Search Client Service"};
constexpr ClientServiceIdentity Slave{"{D2D3A283-0308-41A3-9E8D-7F18A96F9F75}", "Slave Client Service"};
constexpr ClientServiceIdentity Status{"{54DBF6AD-E3D7-4B8E-9744-C422A865615E}", "Status Client Service"};
constexpr ClientServiceIdentity System{"{11B55692-82A1-4915-90D9-2C46CD11798C}", "System Client Service"};
constexpr ClientServiceIdentity Time{"{F502E788-1023-4A32-804C-994288208F76}", "Time Client Service"};
constexpr ClientServiceIdentity Track{"{01B0A01E-F734-4B56-B3DC-513726ECCE46}", "Track Client Service"};

} // namespace ClientServiceIds

} // namespace Zelvorin
