// Z80 disassembler. The tables are literal data; tests check every entry
// against the rule that defines its page.
#include "core/z80/disassembler.h"

// Unprefixed opcodes.
const char* const baseMnemonics[256] = {
    /* 00 */ "NOP", "LD BC,#h", "LD (BC),A", "INC BC", "INC B", "DEC B", "LD B,*h", "RLCA",
    /* 08 */ "EX AF,AF'", "ADD HL,BC", "LD A,(BC)", "DEC BC", "INC C", "DEC C", "LD C,*h", "RRCA",
    /* 10 */ "DJNZ @h", "LD DE,#h", "LD (DE),A", "INC DE", "INC D", "DEC D", "LD D,*h", "RLA",
    /* 18 */ "JR @h", "ADD HL,DE", "LD A,(DE)", "DEC DE", "INC E", "DEC E", "LD E,*h", "RRA",
    /* 20 */ "JR NZ,@h", "LD HL,#h", "LD (#h),HL", "INC HL", "INC H", "DEC H", "LD H,*h", "DAA",
    /* 28 */ "JR Z,@h", "ADD HL,HL", "LD HL,(#h)", "DEC HL", "INC L", "DEC L", "LD L,*h", "CPL",
    /* 30 */ "JR NC,@h", "LD SP,#h", "LD (#h),A", "INC SP", "INC (HL)", "DEC (HL)", "LD (HL),*h", "SCF",
    /* 38 */ "JR C,@h", "ADD HL,SP", "LD A,(#h)", "DEC SP", "INC A", "DEC A", "LD A,*h", "CCF",
    /* 40 */ "LD B,B", "LD B,C", "LD B,D", "LD B,E", "LD B,H", "LD B,L", "LD B,(HL)", "LD B,A",
    /* 48 */ "LD C,B", "LD C,C", "LD C,D", "LD C,E", "LD C,H", "LD C,L", "LD C,(HL)", "LD C,A",
    /* 50 */ "LD D,B", "LD D,C", "LD D,D", "LD D,E", "LD D,H", "LD D,L", "LD D,(HL)", "LD D,A",
    /* 58 */ "LD E,B", "LD E,C", "LD E,D", "LD E,E", "LD E,H", "LD E,L", "LD E,(HL)", "LD E,A",
    /* 60 */ "LD H,B", "LD H,C", "LD H,D", "LD H,E", "LD H,H", "LD H,L", "LD H,(HL)", "LD H,A",
    /* 68 */ "LD L,B", "LD L,C", "LD L,D", "LD L,E", "LD L,H", "LD L,L", "LD L,(HL)", "LD L,A",
    /* 70 */ "LD (HL),B", "LD (HL),C", "LD (HL),D", "LD (HL),E", "LD (HL),H", "LD (HL),L", "HALT", "LD (HL),A",
    /* 78 */ "LD A,B", "LD A,C", "LD A,D", "LD A,E", "LD A,H", "LD A,L", "LD A,(HL)", "LD A,A",
    /* 80 */ "ADD B", "ADD C", "ADD D", "ADD E", "ADD H", "ADD L", "ADD (HL)", "ADD A",
    /* 88 */ "ADC B", "ADC C", "ADC D", "ADC E", "ADC H", "ADC L", "ADC (HL)", "ADC A",
    /* 90 */ "SUB B", "SUB C", "SUB D", "SUB E", "SUB H", "SUB L", "SUB (HL)", "SUB A",
    /* 98 */ "SBC B", "SBC C", "SBC D", "SBC E", "SBC H", "SBC L", "SBC (HL)", "SBC A",
    /* A0 */ "AND B", "AND C", "AND D", "AND E", "AND H", "AND L", "AND (HL)", "AND A",
    /* A8 */ "XOR B", "XOR C", "XOR D", "XOR E", "XOR H", "XOR L", "XOR (HL)", "XOR A",
    /* B0 */ "OR B", "OR C", "OR D", "OR E", "OR H", "OR L", "OR (HL)", "OR A",
    /* B8 */ "CP B", "CP C", "CP D", "CP E", "CP H", "CP L", "CP (HL)", "CP A",
    /* C0 */ "RET NZ", "POP BC", "JP NZ,#h", "JP #h", "CALL NZ,#h", "PUSH BC", "ADD *h", "RST 00h",
    /* C8 */ "RET Z", "RET", "JP Z,#h", "PFX_CB", "CALL Z,#h", "CALL #h", "ADC *h", "RST 08h",
    /* D0 */ "RET NC", "POP DE", "JP NC,#h", "OUTA (*h)", "CALL NC,#h", "PUSH DE", "SUB *h", "RST 10h",
    /* D8 */ "RET C", "EXX", "JP C,#h", "INA (*h)", "CALL C,#h", "PFX_DD", "SBC *h", "RST 18h",
    /* E0 */ "RET PO", "POP HL", "JP PO,#h", "EX HL,(SP)", "CALL PO,#h", "PUSH HL", "AND *h", "RST 20h",
    /* E8 */ "RET PE", "LD PC,HL", "JP PE,#h", "EX DE,HL", "CALL PE,#h", "PFX_ED", "XOR *h", "RST 28h",
    /* F0 */ "RET P", "POP AF", "JP P,#h", "DI", "CALL P,#h", "PUSH AF", "OR *h", "RST 30h",
    /* F8 */ "RET M", "LD SP,HL", "JP M,#h", "EI", "CALL M,#h", "PFX_FD", "CP *h", "RST 38h",
};

// Second byte after CB.
const char* const cbMnemonics[256] = {
    /* 00 */ "RLC B", "RLC C", "RLC D", "RLC E", "RLC H", "RLC L", "RLC (HL)", "RLC A",
    /* 08 */ "RRC B", "RRC C", "RRC D", "RRC E", "RRC H", "RRC L", "RRC (HL)", "RRC A",
    /* 10 */ "RL B", "RL C", "RL D", "RL E", "RL H", "RL L", "RL (HL)", "RL A",
    /* 18 */ "RR B", "RR C", "RR D", "RR E", "RR H", "RR L", "RR (HL)", "RR A",
    /* 20 */ "SLA B", "SLA C", "SLA D", "SLA E", "SLA H", "SLA L", "SLA (HL)", "SLA A",
    /* 28 */ "SRA B", "SRA C", "SRA D", "SRA E", "SRA H", "SRA L", "SRA (HL)", "SRA A",
    /* 30 */ "SLL B", "SLL C", "SLL D", "SLL E", "SLL H", "SLL L", "SLL (HL)", "SLL A",
    /* 38 */ "SRL B", "SRL C", "SRL D", "SRL E", "SRL H", "SRL L", "SRL (HL)", "SRL A",
    /* 40 */ "BIT 0,B", "BIT 0,C", "BIT 0,D", "BIT 0,E", "BIT 0,H", "BIT 0,L", "BIT 0,(HL)", "BIT 0,A",
    /* 48 */ "BIT 1,B", "BIT 1,C", "BIT 1,D", "BIT 1,E", "BIT 1,H", "BIT 1,L", "BIT 1,(HL)", "BIT 1,A",
    /* 50 */ "BIT 2,B", "BIT 2,C", "BIT 2,D", "BIT 2,E", "BIT 2,H", "BIT 2,L", "BIT 2,(HL)", "BIT 2,A",
    /* 58 */ "BIT 3,B", "BIT 3,C", "BIT 3,D", "BIT 3,E", "BIT 3,H", "BIT 3,L", "BIT 3,(HL)", "BIT 3,A",
    /* 60 */ "BIT 4,B", "BIT 4,C", "BIT 4,D", "BIT 4,E", "BIT 4,H", "BIT 4,L", "BIT 4,(HL)", "BIT 4,A",
    /* 68 */ "BIT 5,B", "BIT 5,C", "BIT 5,D", "BIT 5,E", "BIT 5,H", "BIT 5,L", "BIT 5,(HL)", "BIT 5,A",
    /* 70 */ "BIT 6,B", "BIT 6,C", "BIT 6,D", "BIT 6,E", "BIT 6,H", "BIT 6,L", "BIT 6,(HL)", "BIT 6,A",
    /* 78 */ "BIT 7,B", "BIT 7,C", "BIT 7,D", "BIT 7,E", "BIT 7,H", "BIT 7,L", "BIT 7,(HL)", "BIT 7,A",
    /* 80 */ "RES 0,B", "RES 0,C", "RES 0,D", "RES 0,E", "RES 0,H", "RES 0,L", "RES 0,(HL)", "RES 0,A",
    /* 88 */ "RES 1,B", "RES 1,C", "RES 1,D", "RES 1,E", "RES 1,H", "RES 1,L", "RES 1,(HL)", "RES 1,A",
    /* 90 */ "RES 2,B", "RES 2,C", "RES 2,D", "RES 2,E", "RES 2,H", "RES 2,L", "RES 2,(HL)", "RES 2,A",
    /* 98 */ "RES 3,B", "RES 3,C", "RES 3,D", "RES 3,E", "RES 3,H", "RES 3,L", "RES 3,(HL)", "RES 3,A",
    /* A0 */ "RES 4,B", "RES 4,C", "RES 4,D", "RES 4,E", "RES 4,H", "RES 4,L", "RES 4,(HL)", "RES 4,A",
    /* A8 */ "RES 5,B", "RES 5,C", "RES 5,D", "RES 5,E", "RES 5,H", "RES 5,L", "RES 5,(HL)", "RES 5,A",
    /* B0 */ "RES 6,B", "RES 6,C", "RES 6,D", "RES 6,E", "RES 6,H", "RES 6,L", "RES 6,(HL)", "RES 6,A",
    /* B8 */ "RES 7,B", "RES 7,C", "RES 7,D", "RES 7,E", "RES 7,H", "RES 7,L", "RES 7,(HL)", "RES 7,A",
    /* C0 */ "SET 0,B", "SET 0,C", "SET 0,D", "SET 0,E", "SET 0,H", "SET 0,L", "SET 0,(HL)", "SET 0,A",
    /* C8 */ "SET 1,B", "SET 1,C", "SET 1,D", "SET 1,E", "SET 1,H", "SET 1,L", "SET 1,(HL)", "SET 1,A",
    /* D0 */ "SET 2,B", "SET 2,C", "SET 2,D", "SET 2,E", "SET 2,H", "SET 2,L", "SET 2,(HL)", "SET 2,A",
    /* D8 */ "SET 3,B", "SET 3,C", "SET 3,D", "SET 3,E", "SET 3,H", "SET 3,L", "SET 3,(HL)", "SET 3,A",
    /* E0 */ "SET 4,B", "SET 4,C", "SET 4,D", "SET 4,E", "SET 4,H", "SET 4,L", "SET 4,(HL)", "SET 4,A",
    /* E8 */ "SET 5,B", "SET 5,C", "SET 5,D", "SET 5,E", "SET 5,H", "SET 5,L", "SET 5,(HL)", "SET 5,A",
    /* F0 */ "SET 6,B", "SET 6,C", "SET 6,D", "SET 6,E", "SET 6,H", "SET 6,L", "SET 6,(HL)", "SET 6,A",
    /* F8 */ "SET 7,B", "SET 7,C", "SET 7,D", "SET 7,E", "SET 7,H", "SET 7,L", "SET 7,(HL)", "SET 7,A",
};

// Second byte after DD or FD: the base page with HL, H, L as I%, I%h, I%l,
// or (HL) as (I%+^h) keeping the other H or L.
const char* const indexMnemonics[256] = {
    /* 00 */ "NOP", "LD BC,#h", "LD (BC),A", "INC BC", "INC B", "DEC B", "LD B,*h", "RLCA",
    /* 08 */ "EX AF,AF'", "ADD I%,BC", "LD A,(BC)", "DEC BC", "INC C", "DEC C", "LD C,*h", "RRCA",
    /* 10 */ "DJNZ @h", "LD DE,#h", "LD (DE),A", "INC DE", "INC D", "DEC D", "LD D,*h", "RLA",
    /* 18 */ "JR @h", "ADD I%,DE", "LD A,(DE)", "DEC DE", "INC E", "DEC E", "LD E,*h", "RRA",
    /* 20 */ "JR NZ,@h", "LD I%,#h", "LD (#h),I%", "INC I%", "INC I%h", "DEC I%h", "LD I%h,*h", "DAA",
    /* 28 */ "JR Z,@h", "ADD I%,I%", "LD I%,(#h)", "DEC I%", "INC I%l", "DEC I%l", "LD I%l,*h", "CPL",
    /* 30 */ "JR NC,@h", "LD SP,#h", "LD (#h),A", "INC SP", "INC (I%+^h)", "DEC (I%+^h)", "LD (I%+^h),*h", "SCF",
    /* 38 */ "JR C,@h", "ADD I%,SP", "LD A,(#h)", "DEC SP", "INC A", "DEC A", "LD A,*h", "CCF",
    /* 40 */ "LD B,B", "LD B,C", "LD B,D", "LD B,E", "LD B,I%h", "LD B,I%l", "LD B,(I%+^h)", "LD B,A",
    /* 48 */ "LD C,B", "LD C,C", "LD C,D", "LD C,E", "LD C,I%h", "LD C,I%l", "LD C,(I%+^h)", "LD C,A",
    /* 50 */ "LD D,B", "LD D,C", "LD D,D", "LD D,E", "LD D,I%h", "LD D,I%l", "LD D,(I%+^h)", "LD D,A",
    /* 58 */ "LD E,B", "LD E,C", "LD E,D", "LD E,E", "LD E,I%h", "LD E,I%l", "LD E,(I%+^h)", "LD E,A",
    /* 60 */ "LD I%h,B", "LD I%h,C", "LD I%h,D", "LD I%h,E", "LD I%h,I%h", "LD I%h,I%l", "LD H,(I%+^h)", "LD I%h,A",
    /* 68 */ "LD I%l,B", "LD I%l,C", "LD I%l,D", "LD I%l,E", "LD I%l,I%h", "LD I%l,I%l", "LD L,(I%+^h)", "LD I%l,A",
    /* 70 */ "LD (I%+^h),B", "LD (I%+^h),C", "LD (I%+^h),D", "LD (I%+^h),E", "LD (I%+^h),H", "LD (I%+^h),L", "HALT", "LD (I%+^h),A",
    /* 78 */ "LD A,B", "LD A,C", "LD A,D", "LD A,E", "LD A,I%h", "LD A,I%l", "LD A,(I%+^h)", "LD A,A",
    /* 80 */ "ADD B", "ADD C", "ADD D", "ADD E", "ADD I%h", "ADD I%l", "ADD (I%+^h)", "ADD A",
    /* 88 */ "ADC B", "ADC C", "ADC D", "ADC E", "ADC I%h", "ADC I%l", "ADC (I%+^h)", "ADC A",
    /* 90 */ "SUB B", "SUB C", "SUB D", "SUB E", "SUB I%h", "SUB I%l", "SUB (I%+^h)", "SUB A",
    /* 98 */ "SBC B", "SBC C", "SBC D", "SBC E", "SBC I%h", "SBC I%l", "SBC (I%+^h)", "SBC A",
    /* A0 */ "AND B", "AND C", "AND D", "AND E", "AND I%h", "AND I%l", "AND (I%+^h)", "AND A",
    /* A8 */ "XOR B", "XOR C", "XOR D", "XOR E", "XOR I%h", "XOR I%l", "XOR (I%+^h)", "XOR A",
    /* B0 */ "OR B", "OR C", "OR D", "OR E", "OR I%h", "OR I%l", "OR (I%+^h)", "OR A",
    /* B8 */ "CP B", "CP C", "CP D", "CP E", "CP I%h", "CP I%l", "CP (I%+^h)", "CP A",
    /* C0 */ "RET NZ", "POP BC", "JP NZ,#h", "JP #h", "CALL NZ,#h", "PUSH BC", "ADD *h", "RST 00h",
    /* C8 */ "RET Z", "RET", "JP Z,#h", "PFX_CB", "CALL Z,#h", "CALL #h", "ADC *h", "RST 08h",
    /* D0 */ "RET NC", "POP DE", "JP NC,#h", "OUTA (*h)", "CALL NC,#h", "PUSH DE", "SUB *h", "RST 10h",
    /* D8 */ "RET C", "EXX", "JP C,#h", "INA (*h)", "CALL C,#h", "PFX_DD", "SBC *h", "RST 18h",
    /* E0 */ "RET PO", "POP I%", "JP PO,#h", "EX I%,(SP)", "CALL PO,#h", "PUSH I%", "AND *h", "RST 20h",
    /* E8 */ "RET PE", "LD PC,I%", "JP PE,#h", "EX DE,HL", "CALL PE,#h", "PFX_ED", "XOR *h", "RST 28h",
    /* F0 */ "RET P", "POP AF", "JP P,#h", "DI", "CALL P,#h", "PUSH AF", "OR *h", "RST 30h",
    /* F8 */ "RET M", "LD SP,I%", "JP M,#h", "EI", "CALL M,#h", "PFX_FD", "CP *h", "RST 38h",
};

// Fourth byte of DD CB d op: the CB page with (HL) as (I%@h).
const char* const indexCbMnemonics[256] = {
    /* 00 */ "RLC B", "RLC C", "RLC D", "RLC E", "RLC H", "RLC L", "RLC (I%@h)", "RLC A",
    /* 08 */ "RRC B", "RRC C", "RRC D", "RRC E", "RRC H", "RRC L", "RRC (I%@h)", "RRC A",
    /* 10 */ "RL B", "RL C", "RL D", "RL E", "RL H", "RL L", "RL (I%@h)", "RL A",
    /* 18 */ "RR B", "RR C", "RR D", "RR E", "RR H", "RR L", "RR (I%@h)", "RR A",
    /* 20 */ "SLA B", "SLA C", "SLA D", "SLA E", "SLA H", "SLA L", "SLA (I%@h)", "SLA A",
    /* 28 */ "SRA B", "SRA C", "SRA D", "SRA E", "SRA H", "SRA L", "SRA (I%@h)", "SRA A",
    /* 30 */ "SLL B", "SLL C", "SLL D", "SLL E", "SLL H", "SLL L", "SLL (I%@h)", "SLL A",
    /* 38 */ "SRL B", "SRL C", "SRL D", "SRL E", "SRL H", "SRL L", "SRL (I%@h)", "SRL A",
    /* 40 */ "BIT 0,B", "BIT 0,C", "BIT 0,D", "BIT 0,E", "BIT 0,H", "BIT 0,L", "BIT 0,(I%@h)", "BIT 0,A",
    /* 48 */ "BIT 1,B", "BIT 1,C", "BIT 1,D", "BIT 1,E", "BIT 1,H", "BIT 1,L", "BIT 1,(I%@h)", "BIT 1,A",
    /* 50 */ "BIT 2,B", "BIT 2,C", "BIT 2,D", "BIT 2,E", "BIT 2,H", "BIT 2,L", "BIT 2,(I%@h)", "BIT 2,A",
    /* 58 */ "BIT 3,B", "BIT 3,C", "BIT 3,D", "BIT 3,E", "BIT 3,H", "BIT 3,L", "BIT 3,(I%@h)", "BIT 3,A",
    /* 60 */ "BIT 4,B", "BIT 4,C", "BIT 4,D", "BIT 4,E", "BIT 4,H", "BIT 4,L", "BIT 4,(I%@h)", "BIT 4,A",
    /* 68 */ "BIT 5,B", "BIT 5,C", "BIT 5,D", "BIT 5,E", "BIT 5,H", "BIT 5,L", "BIT 5,(I%@h)", "BIT 5,A",
    /* 70 */ "BIT 6,B", "BIT 6,C", "BIT 6,D", "BIT 6,E", "BIT 6,H", "BIT 6,L", "BIT 6,(I%@h)", "BIT 6,A",
    /* 78 */ "BIT 7,B", "BIT 7,C", "BIT 7,D", "BIT 7,E", "BIT 7,H", "BIT 7,L", "BIT 7,(I%@h)", "BIT 7,A",
    /* 80 */ "RES 0,B", "RES 0,C", "RES 0,D", "RES 0,E", "RES 0,H", "RES 0,L", "RES 0,(I%@h)", "RES 0,A",
    /* 88 */ "RES 1,B", "RES 1,C", "RES 1,D", "RES 1,E", "RES 1,H", "RES 1,L", "RES 1,(I%@h)", "RES 1,A",
    /* 90 */ "RES 2,B", "RES 2,C", "RES 2,D", "RES 2,E", "RES 2,H", "RES 2,L", "RES 2,(I%@h)", "RES 2,A",
    /* 98 */ "RES 3,B", "RES 3,C", "RES 3,D", "RES 3,E", "RES 3,H", "RES 3,L", "RES 3,(I%@h)", "RES 3,A",
    /* A0 */ "RES 4,B", "RES 4,C", "RES 4,D", "RES 4,E", "RES 4,H", "RES 4,L", "RES 4,(I%@h)", "RES 4,A",
    /* A8 */ "RES 5,B", "RES 5,C", "RES 5,D", "RES 5,E", "RES 5,H", "RES 5,L", "RES 5,(I%@h)", "RES 5,A",
    /* B0 */ "RES 6,B", "RES 6,C", "RES 6,D", "RES 6,E", "RES 6,H", "RES 6,L", "RES 6,(I%@h)", "RES 6,A",
    /* B8 */ "RES 7,B", "RES 7,C", "RES 7,D", "RES 7,E", "RES 7,H", "RES 7,L", "RES 7,(I%@h)", "RES 7,A",
    /* C0 */ "SET 0,B", "SET 0,C", "SET 0,D", "SET 0,E", "SET 0,H", "SET 0,L", "SET 0,(I%@h)", "SET 0,A",
    /* C8 */ "SET 1,B", "SET 1,C", "SET 1,D", "SET 1,E", "SET 1,H", "SET 1,L", "SET 1,(I%@h)", "SET 1,A",
    /* D0 */ "SET 2,B", "SET 2,C", "SET 2,D", "SET 2,E", "SET 2,H", "SET 2,L", "SET 2,(I%@h)", "SET 2,A",
    /* D8 */ "SET 3,B", "SET 3,C", "SET 3,D", "SET 3,E", "SET 3,H", "SET 3,L", "SET 3,(I%@h)", "SET 3,A",
    /* E0 */ "SET 4,B", "SET 4,C", "SET 4,D", "SET 4,E", "SET 4,H", "SET 4,L", "SET 4,(I%@h)", "SET 4,A",
    /* E8 */ "SET 5,B", "SET 5,C", "SET 5,D", "SET 5,E", "SET 5,H", "SET 5,L", "SET 5,(I%@h)", "SET 5,A",
    /* F0 */ "SET 6,B", "SET 6,C", "SET 6,D", "SET 6,E", "SET 6,H", "SET 6,L", "SET 6,(I%@h)", "SET 6,A",
    /* F8 */ "SET 7,B", "SET 7,C", "SET 7,D", "SET 7,E", "SET 7,H", "SET 7,L", "SET 7,(I%@h)", "SET 7,A",
};

// Second byte after ED; undefined entries are shown as data bytes.
const char* const edMnemonics[256] = {
    /* 00 */ "DB EDh,00h", "DB EDh,01h", "DB EDh,02h", "DB EDh,03h", "DB EDh,04h", "DB EDh,05h", "DB EDh,06h", "DB EDh,07h",
    /* 08 */ "DB EDh,08h", "DB EDh,09h", "DB EDh,0Ah", "DB EDh,0Bh", "DB EDh,0Ch", "DB EDh,0Dh", "DB EDh,0Eh", "DB EDh,0Fh",
    /* 10 */ "DB EDh,10h", "DB EDh,11h", "DB EDh,12h", "DB EDh,13h", "DB EDh,14h", "DB EDh,15h", "DB EDh,16h", "DB EDh,17h",
    /* 18 */ "DB EDh,18h", "DB EDh,19h", "DB EDh,1Ah", "DB EDh,1Bh", "DB EDh,1Ch", "DB EDh,1Dh", "DB EDh,1Eh", "DB EDh,1Fh",
    /* 20 */ "DB EDh,20h", "DB EDh,21h", "DB EDh,22h", "DB EDh,23h", "DB EDh,24h", "DB EDh,25h", "DB EDh,26h", "DB EDh,27h",
    /* 28 */ "DB EDh,28h", "DB EDh,29h", "DB EDh,2Ah", "DB EDh,2Bh", "DB EDh,2Ch", "DB EDh,2Dh", "DB EDh,2Eh", "DB EDh,2Fh",
    /* 30 */ "DB EDh,30h", "DB EDh,31h", "DB EDh,32h", "DB EDh,33h", "DB EDh,34h", "DB EDh,35h", "DB EDh,36h", "DB EDh,37h",
    /* 38 */ "DB EDh,38h", "DB EDh,39h", "DB EDh,3Ah", "DB EDh,3Bh", "DB EDh,3Ch", "DB EDh,3Dh", "DB EDh,3Eh", "DB EDh,3Fh",
    /* 40 */ "IN B,(C)", "OUT (C),B", "SBC HL,BC", "LD (#h),BC", "NEG", "RETN", "IM 0", "LD I,A",
    /* 48 */ "IN C,(C)", "OUT (C),C", "ADC HL,BC", "LD BC,(#h)", "NEG", "RETI", "IM 0", "LD R,A",
    /* 50 */ "IN D,(C)", "OUT (C),D", "SBC HL,DE", "LD (#h),DE", "NEG", "RETN", "IM 1", "LD A,I",
    /* 58 */ "IN E,(C)", "OUT (C),E", "ADC HL,DE", "LD DE,(#h)", "NEG", "RETN", "IM 2", "LD A,R",
    /* 60 */ "IN H,(C)", "OUT (C),H", "SBC HL,HL", "LD (#h),HL", "NEG", "RETN", "IM 0", "RRD",
    /* 68 */ "IN L,(C)", "OUT (C),L", "ADC HL,HL", "LD HL,(#h)", "NEG", "RETN", "IM 0", "RLD",
    /* 70 */ "IN F,(C)", "OUT (C),0", "SBC HL,SP", "LD (#h),SP", "NEG", "RETN", "IM 1", "DB EDh,77h",
    /* 78 */ "IN A,(C)", "OUT (C),A", "ADC HL,SP", "LD SP,(#h)", "NEG", "RETN", "IM 2", "DB EDh,7Fh",
    /* 80 */ "DB EDh,80h", "DB EDh,81h", "DB EDh,82h", "DB EDh,83h", "DB EDh,84h", "DB EDh,85h", "DB EDh,86h", "DB EDh,87h",
    /* 88 */ "DB EDh,88h", "DB EDh,89h", "DB EDh,8Ah", "DB EDh,8Bh", "DB EDh,8Ch", "DB EDh,8Dh", "DB EDh,8Eh", "DB EDh,8Fh",
    /* 90 */ "DB EDh,90h", "DB EDh,91h", "DB EDh,92h", "DB EDh,93h", "DB EDh,94h", "DB EDh,95h", "DB EDh,96h", "DB EDh,97h",
    /* 98 */ "DB EDh,98h", "DB EDh,99h", "DB EDh,9Ah", "DB EDh,9Bh", "DB EDh,9Ch", "DB EDh,9Dh", "DB EDh,9Eh", "DB EDh,9Fh",
    /* A0 */ "LDI", "CPI", "INI", "OUTI", "DB EDh,A4h", "DB EDh,A5h", "DB EDh,A6h", "DB EDh,A7h",
    /* A8 */ "LDD", "CPD", "IND", "OUTD", "DB EDh,ACh", "DB EDh,ADh", "DB EDh,AEh", "DB EDh,AFh",
    /* B0 */ "LDIR", "CPIR", "INIR", "OTIR", "DB EDh,B4h", "DB EDh,B5h", "DB EDh,B6h", "DB EDh,B7h",
    /* B8 */ "LDDR", "CPDR", "INDR", "OTDR", "DB EDh,BCh", "DB EDh,BDh", "DB EDh,BEh", "DB EDh,BFh",
    /* C0 */ "DB EDh,C0h", "DB EDh,C1h", "DB EDh,C2h", "DB EDh,C3h", "DB EDh,C4h", "DB EDh,C5h", "DB EDh,C6h", "DB EDh,C7h",
    /* C8 */ "DB EDh,C8h", "DB EDh,C9h", "DB EDh,CAh", "DB EDh,CBh", "DB EDh,CCh", "DB EDh,CDh", "DB EDh,CEh", "DB EDh,CFh",
    /* D0 */ "DB EDh,D0h", "DB EDh,D1h", "DB EDh,D2h", "DB EDh,D3h", "DB EDh,D4h", "DB EDh,D5h", "DB EDh,D6h", "DB EDh,D7h",
    /* D8 */ "DB EDh,D8h", "DB EDh,D9h", "DB EDh,DAh", "DB EDh,DBh", "DB EDh,DCh", "DB EDh,DDh", "DB EDh,DEh", "DB EDh,DFh",
    /* E0 */ "DB EDh,E0h", "DB EDh,E1h", "DB EDh,E2h", "DB EDh,E3h", "DB EDh,E4h", "DB EDh,E5h", "DB EDh,E6h", "DB EDh,E7h",
    /* E8 */ "DB EDh,E8h", "DB EDh,E9h", "DB EDh,EAh", "DB EDh,EBh", "DB EDh,ECh", "DB EDh,EDh", "DB EDh,EEh", "DB EDh,EFh",
    /* F0 */ "DB EDh,F0h", "DB EDh,F1h", "DB EDh,F2h", "DB EDh,F3h", "DB EDh,F4h", "DB EDh,F5h", "DB EDh,F6h", "DB EDh,F7h",
    /* F8 */ "DB EDh,F8h", "DB EDh,F9h", "DB EDh,FAh", "DB EDh,FBh", "DB EDh,FCh", "DB EDh,FDh", "DB EDh,FEh", "DB EDh,FFh",
};

// Turns the low four bits of v into one uppercase hex digit. The mask lets callers pass a value
// that is shifted but not trimmed, and keeps the index within the sixteen digits: for 0x3E, a
// shift by 4 gives 3 and the plain value gives E.
static char HexDigit(int v) { return "0123456789ABCDEF"[v & 15]; }

// Writes the instruction at bytes as text and returns its length, 1 to 4. The leading bytes select
// a template and set next to the first operand byte; the loop then copies the template and
// replaces its markers with bytes taken through next, which so ends up as the length. For 3E 2A
// the template LD A,*h gives LD A,2Ah, a byte operand of 0x2A and the result 2. The caller must
// supply four readable bytes even for a short instruction, because the values decide how many are
// read. operand may be null.
int Z80Disassemble(char text[kZ80TextSize], const uint8_t bytes[4], Z80Operand* operand) {
    const char* tmpl;
    // Each path of the switch sets it just past the prefix and opcode bytes, so it is already the
    // length of an instruction without operands.
    int next;         // index of the next operand byte
    // Only the two index tables hold the % marker, and they are reached only after DD or FD has
    // set the letter. A 0 copied into text would end the string early.
    char letter = 0;  // index register letter, 0 without a DD/FD prefix
    // Set for DD CB and FD CB alone, where @ stands for the displacement of an index address
    // instead of a jump distance.
    bool bitPage = false;
    switch (bytes[0]) {
        case 0xCB:
            // The second byte holds the whole operation and no template of this page has a marker,
            // so the length stays 2. CB 7E gives BIT 7,(HL).
            tmpl = cbMnemonics[bytes[1]];
            next = 2;
            break;
        case 0xDD:
        case 0xFD:
            // DD and FD share their tables and differ only in this letter: the template INC I%
            // gives INC IX for DD 23 and INC IY for FD 23.
            letter = bytes[0] == 0xDD ? 'X' : 'Y';
            // This test must come before the plain lookup in indexMnemonics, which has PFX_
            // entries at these positions: using one would count two bytes and swallow the prefix
            // that begins the next instruction.
            if (bytes[1] == 0xDD || bytes[1] == 0xFD || bytes[1] == 0xED) {
                // A prefix before another prefix is a one-byte no-op; the
                // instruction lists with the last prefix, on its own line.
                tmpl = baseMnemonics[bytes[0]];
                // A caller that advances by the result lands on the second prefix. For DD FD 21 34
                // 12 the first call gives PFX_DD and 1, and the next, starting at FD, gives LD
                // IY,1234h and 4.
                next = 1;
            } else if (bytes[1] == 0xCB) {
                // The displacement comes before the opcode here, so the opcode is the fourth byte.
                // DD CB 05 C6 selects SET 0,(I%@h) and shows SET 0,(IX+05h). All four bytes are
                // counted at once, and the loop must not move next again.
                tmpl = indexCbMnemonics[bytes[3]];
                next = 4;
                bitPage = true;
            } else {
                // Opcodes that do not involve HL, H, L or (HL) read as on the base page but still
                // count the prefix: DD 00 lists as NOP with length 2. DD 7E 10 gives LD A,(IX+10h)
                // with length 3.
                tmpl = indexMnemonics[bytes[1]];
                next = 2;
            }
            break;
        case 0xED:
            // Undefined codes need no special case because each has its own DB entry and takes two
            // bytes; the ED FE of the tape traps lists as DB EDh,FEh. Entries with # grow to four
            // bytes: ED 4B 00 80 gives LD BC,(8000h).
            tmpl = edMnemonics[bytes[1]];
            next = 2;
            break;
        default:
            // The four prefix bytes have cases of their own above, so only complete opcodes get
            // here. C3 00 40 gives JP 4000h with length 3.
            tmpl = baseMnemonics[bytes[0]];
            next = 1;
            break;
    }

    // Stays like this for templates without *, @ or #, and for the DD CB page, whose displacement
    // is not reported.
    Z80Operand found = {kZ80OperandNone, 0};
    // The tables hold one of *, @, # per template and ^ only before a *,
    // so operand bytes are consumed in the order the template shows them.
    int out = 0;
    // One pass writes at most four characters, for #. Starting from the largest out the test
    // allows, kZ80TextSize - 7, it ends at kZ80TextSize - 3, which leaves room for the closing 0;
    // a new marker may write six at most. Leaving the loop early would also leave operand bytes
    // uncounted, so kZ80TextSize must hold the longest expanded template with this margin.
    for (const char* p = tmpl; *p && out < kZ80TextSize - 6; ++p) {
        switch (*p) {
            case '^': {
                // The plus sign is already in the template. The displacement is not stored in
                // found, so an instruction that also has an immediate reports the immediate: DD 36
                // 05 7F gives LD (IX+05h),7Fh with operand 0x7F and length 4.
                uint8_t d = bytes[next++];
                text[out++] = HexDigit(d >> 4);
                text[out++] = HexDigit(d);
                break;
            }
            case '%':
                // An h or l after the marker is template text that names half of the register: DD
                // 26 10 uses LD I%h,*h and gives LD IXh,10h.
                text[out++] = letter;
                break;
            case '*': {
                uint8_t v = bytes[next++];
                text[out++] = HexDigit(v >> 4);
                text[out++] = HexDigit(v);
                // Immediates and port numbers are reported alike: D3 10, shown as OUTA (10h),
                // gives the same operand as 3E 10, shown as LD A,10h.
                found = {kZ80OperandByte, v};
                break;
            }
            case '@': {
                // The cast makes the byte signed, -128 to 127. On the bit page it is read from its
                // fixed place without moving next, which already stands at 4; taking it through
                // next would read past the four bytes and return 5.
                int d = static_cast<int8_t>(bitPage ? bytes[2] : bytes[next++]);
                // The negation is done in int, so -128 becomes 128 and prints as -80h.
                int magnitude = d < 0 ? -d : d;
                text[out++] = d < 0 ? '-' : '+';
                text[out++] = HexDigit(magnitude >> 4);
                text[out++] = HexDigit(magnitude);
                // Reports the distance, not the target, because the address of the instruction is
                // not known here. A Z80 counts it from the following instruction, so the target is
                // address plus length plus operand: 18 FE at 8000h gives JR -02h, operand -2 and
                // length 2, a jump to 8000h itself.
                if (!bitPage) found = {kZ80OperandRelative, d};
                break;
            }
            case '#': {
                // Z80 words are stored low byte first: for 21 80 3E, 0x80 | 0x3E << 8 is 0x3E80,
                // shown as LD HL,3E80h.
                int v = bytes[next] | bytes[next + 1] << 8;
                next += 2;
                // Goes from the highest digit down and relies on HexDigit to drop the bits above
                // each one: 0x3E80 shifted by 12, 8, 4 and 0 gives 3, E, 8 and 0.
                for (int shift = 12; shift >= 0; shift -= 4) text[out++] = HexDigit(v >> shift);
                // A constant, a memory address and a jump target are all reported as a word; only
                // the opcode or the text tells them apart.
                found = {kZ80OperandWord, v};
                break;
            }
            default:
                // Also copies the h that follows a number, so the marker cases write digits
                // without a suffix.
                text[out++] = *p;
                break;
        }
    }
    text[out] = 0;
    // Written even when the instruction has no operand, so a caller that reuses one record does
    // not keep the value of the previous instruction.
    if (operand) *operand = found;
    // By now next has passed each operand byte as well: DD 21 34 12 starts at 2, # adds 2, and the
    // result is 4.
    return next;
}
