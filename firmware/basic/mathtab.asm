; Constants and polynomial coefficients of the mathematical functions,
; least-squares fits on Chebyshev nodes over the reduced ranges.
PSIN: db 5   ; sin(2 pi y)/y in y^2
        db 0F9h,00Ah,01Fh,086h   ; 39.7607172
        db 09Eh,029h,099h,087h   ; -76.5812839
        db 078h,034h,023h,087h   ; 81.6024807
        db 0E2h,05Dh,0A5h,086h   ; -41.3416807
        db 0DBh,00Fh,049h,083h   ; 6.28318528
PATN: db 5   ; atn(x)/x in x^2
        db 0ADh,039h,045h,07Dh   ; 0.0963014144
        db 039h,05Dh,091h,07Eh   ; -0.141957171
        db 0DAh,0C6h,04Ch,07Eh   ; 0.199977307
        db 0A4h,0AAh,0AAh,07Fh   ; -0.333333132
        db 000h,000h,000h,081h   ; 1
PEXP: db 8   ; 2^f
        db 082h,0DBh,035h,071h   ; 2.16790969e-05
        db 017h,0D8h,015h,074h   ; 0.000142902471
        db 0F3h,00Ah,030h,077h   ; 0.00134309977
        db 0C7h,081h,01Dh,07Ah   ; 0.00961346093
        db 08Bh,059h,063h,07Ch   ; 0.0555053154
        db 0E6h,0FDh,075h,07Eh   ; 0.240226354
        db 018h,072h,031h,080h   ; 0.693147188
        db 000h,000h,000h,081h   ; 1
PLOG: db 4   ; ln((1+t)/(1-t))/t in t^2
        db 0E9h,037h,019h,07Fh   ; 0.299254677
        db 0C6h,0ABh,04Ch,07Fh   ; 0.39974803
        db 0C4h,0AAh,02Ah,080h   ; 0.666668159
        db 000h,000h,000h,082h   ; 2
FPI2:   db 0DBh,00Fh,049h,081h   ; 1.57079633
FPI6:   db 092h,00Ah,006h,080h   ; 0.523598776
FR2PI:  db 083h,0F9h,022h,07Eh   ; 0.159154943
FSQR3:  db 0D7h,0B3h,05Dh,081h   ; 1.73205081
FTAN15: db 0A3h,030h,009h,07Fh   ; 0.267949192
FLOG2E: db 03Bh,0AAh,038h,081h   ; 1.44269504
FLN2:   db 018h,072h,031h,080h   ; 0.693147181
FSQRH:  db 0F3h,004h,035h,080h   ; 0.707106781
FQUART: db 000h,000h,000h,07Fh   ; 0.25
FMHALF: db 000h,000h,080h,080h   ; -0.5
FMQUART: db 000h,000h,080h,07Fh   ; -0.25
; 10^1 to 10^10, exact, for the number output
POW10F:
        db 000h,000h,020h,084h   ; 1E1
        db 000h,000h,048h,087h   ; 1E2
        db 000h,000h,07Ah,08Ah   ; 1E3
        db 000h,040h,01Ch,08Eh   ; 1E4
        db 000h,050h,043h,091h   ; 1E5
        db 000h,024h,074h,094h   ; 1E6
        db 080h,096h,018h,098h   ; 1E7
        db 020h,0BCh,03Eh,09Bh   ; 1E8
        db 028h,06Bh,06Eh,09Eh   ; 1E9
        db 0F9h,002h,015h,0A2h   ; 1E10
FPIH:   db 000h,000h,049h,082h  ; 3.140625
FPIL:   db 022h,0AAh,07Dh,076h  ; pi - 3.140625
FRPI:   db 083h,0F9h,022h,07Fh  ; 1 / pi
